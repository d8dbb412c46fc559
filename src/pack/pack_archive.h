// Putting edited pictures back into one archive: which of them changed, their new palettes and
// records, and the rebuilt archive (the original with the new bytes spliced in).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/index_block.h"
#include "base/result.h"
#include "base/run_state.h"
#include "codec/encoder.h"
#include "pack/archive_walk.h"
#include "pack/colour_reduction.h"
#include "pack/palette_mapping.h"
#include "pack/rebuild.h"
#include "pack/reencode.h"

// The pixels now held for one picture of the walk.
struct PictureEdit {
  std::size_t picture = 0;  // its index in the walk's pictures
  std::string name;         // for messages about the picture ("BGCG/BGCG000")
  std::string file;         // for messages about its file
  RgbaPixels pixels;
};

struct PackOptions {
  bool allow_resize = false;    // accept a width or height other than the original's
  bool reduce_colours = false;  // bring a picture of more than 256 colours down to 256
  bool dither = false;          // and spread the error over its new pixels
  bool flatten = false;         // lay pixels that are not fully opaque over the original
  std::size_t jobs = 1;         // threads that examine and encode the pictures
};

struct ChangedPicture {
  std::size_t picture = 0;
  std::size_t colours = 0;  // that the new record shows
  // When its colours were reduced: how many the edit had, and the mean error over the pixels
  // the edit changed, in 5-bit steps. 0 and 0 otherwise.
  std::size_t reduced_from = 0;
  double mean_error = 0;
  std::size_t size_before = 0;  // record bytes
  std::size_t size_after = 0;
  Placement placement;
  PictureDigest edited;  // what it decodes to now
};

struct PackedArchive {
  std::vector<ChangedPicture> changed;  // none: the archive stays byte for byte as it is
  RebuiltArchive rebuilt;               // when some changed
};

// What became of one edit that can be put back: nothing (unchanged) or a new record.
struct ExaminedEdit {
  bool changed = false;
  ChangedPicture picture;
  NewRecord record;
};

// A picture of the walk is unchanged when its edit has the original's size and shows, at every
// pixel, the colour the original shows there (at 5 bits a channel); a changed one gets its new
// palette and record, checked to decode back to it. Reads the original record from `original`
// and decodes in the buffers of `state`; the edit's pixels are not needed afterwards, so that a
// caller may examine each picture as soon as it has read it. Fails, naming the picture's file,
// with NotOpaque, SizeChanged, TooManyPixels or TooManyColours (unless its colours may be
// reduced), and, naming the picture, with
// RecordNotRead or NotReencoded.
[[nodiscard]] Result<ExaminedEdit> examine_edit(const PictureEdit& edit, const ByteSource& original,
                                                const WalkedArchive& walked,
                                                const PackOptions& options, RunState& state);

// The archive rebuilt with the edits examined, in the order of the edits: the first failure, or
// the changed pictures in their new places.
[[nodiscard]] Result<PackedArchive> rebuild_with(const CatalogueRow& row, const IndexBlock& index,
                                                 const ByteSource& original,
                                                 const WalkedArchive& walked,
                                                 std::vector<Result<ExaminedEdit>> examined);

// Both, for edits all at hand, examined on `options.jobs` threads. The result does not depend
// on the number of jobs.
[[nodiscard]] Result<PackedArchive> pack_archive(const CatalogueRow& row, const IndexBlock& index,
                                                 const ByteSource& original,
                                                 const WalkedArchive& walked,
                                                 const std::vector<PictureEdit>& edits,
                                                 const PackOptions& options);

// The pairs verify_archive takes: each changed picture with what it must decode to.
[[nodiscard]] std::vector<std::pair<std::size_t, const PictureDigest*>> expected_changes(
    const PackedArchive& packed);
