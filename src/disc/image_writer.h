// Writing a disc image back: a copy of the whole image with some of its files' bytes replaced
// in place, each within the sectors its old extent had. Unchanged parts are copied in large
// blocks through positioned reads, so memory stays small whatever the image's size; only the
// sectors that change are rebuilt, in raw images with their codes computed anew.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_source.h"
#include "base/result.h"
#include "disc/disc_image.h"
#include "disc/image_layout.h"
#include "platform/file_set.h"
#include "platform/output_file.h"

struct FileReplacement {
  const DiscFile* file = nullptr;   // one of image.files
  std::vector<std::uint8_t> bytes;  // its new content
  // Or, when not null, its new content as a source read while writing (`bytes` unused), which
  // several threads may read at once; it must outlive the writing.
  const ByteSource* source = nullptr;
};

// Writes a copy of `image`'s data file to `new_image_path` with each replaced file's bytes over
// its extent (stage_patched_image with ImageOptions{} and the commit), the rest of its last sector zero-filled, and its directory record's size set to
// the new size; the sectors of the old extent past the new last one stay as they were. Raw
// sectors keep their sync, header and subheader and get their EDC and parity anew. An image
// read from a cue sheet also gets a copy of the sheet at `new_cue_path`, its data file's FILE
// line naming the new data file relative to the sheet; `new_cue_path` is unused otherwise.
//
// Every file is written under a temporary name beside its final one and renamed only when
// whole. On failure (a file that outgrew its extent, a replaced file that shares a sector
// with any other file, folder or record of the volume, a target that is the image being read,
// a read or write error) leaves nothing behind and fails with one of the codes of an image that
// can't be written (FileOutgrewExtent to CueNamesNoDataFile), `new_image_path` its subject. The
// image need not be open: its data file is opened anew.
[[nodiscard]] Result<void> write_patched_image(const DiscImage& image,
                                               const std::vector<FileReplacement>& files,
                                               const std::string& new_image_path,
                                               const std::string& new_cue_path);

// Where a stretch of the new data file came from: its `size` bytes from `new_byte` on are the
// source data file's bytes from `source_byte` on, or bytes of its own (source_byte NEW_BYTES:
// rebuilt sectors, moved files' new sectors, the grown track's, the cooked form's).
inline constexpr std::int64_t NEW_BYTES = -1;
struct ImageRun {
  std::int64_t new_byte = 0;
  std::int64_t size = 0;
  std::int64_t source_byte = NEW_BYTES;
};

// How the new image may differ from the old one beyond the replaced files' bytes.
struct ImageOptions {
  // A grown file with no free room after its extent moves (image_layout.h); without this, such
  // a file is not written (ImageChanges::fits false).
  bool relocate = false;
  std::size_t jobs = 1;  // threads that may compute the codes of raw sectors
};

// One grown file and where it goes. Sectors count the data track's 2,048-byte blocks.
struct GrownPlace {
  std::string name;  // as DiscFile names it
  FilePlacement placement = FilePlacement::After;
  std::int64_t from = 0;  // the first sector of its extent now
  std::int64_t to = 0;    // and in the new image (== from when it grows after its extent)
  std::int64_t more = 0;  // the sectors it needs more than it has
};

// What the new image changes beyond bytes within the files' old extents.
struct ImageChanges {
  std::vector<GrownPlace> grown;  // every grown file, in the order of the replacements
  std::int64_t track_sectors_before = 0;
  std::int64_t track_sectors_after = 0;
  bool fits = true;     // false: a file has to move, and ImageOptions::relocate is off
  bool cooked = false;  // a raw image written in its 2,048-byte form (an .iso named)
  [[nodiscard]] bool moves() const {
    for (const GrownPlace& g : grown) {
      if (g.placement != FilePlacement::After) return true;
    }
    return false;
  }
};

// Plans the new image without writing: where every grown file goes, how the track grows, and
// whether the new image is the cooked form (`new_image_path` ends in ".iso" in any letter case
// and the image has raw sectors). Fails as stage_patched_image would before writing, but never
// for a file that would have to move; IsoCannotHoldAudio when a cooked form is asked of an image
// whose cue sheet has other tracks.
[[nodiscard]] Result<void> plan_patched_image(const DiscImage& image,
                                              const std::vector<FileReplacement>& files,
                                              const std::string& new_image_path,
                                              const ImageOptions& options, ImageChanges& changes);

// The new image and its cue sheet, each written whole under a temporary name beside its final
// one and not yet committed, for a caller that commits them in one set with files of its own.
struct StagedImage {
  OutputFile files[2];    // the image, then its cue sheet
  std::string paths[2];   // their final names
  std::size_t count = 0;  // 1, or 2 with a cue sheet
  // The new data file (files[0]) from its first byte to its last, run after run in order, no
  // two neighbours of one kind that could be one run; the sheet is always bytes of its own.
  std::vector<ImageRun> layout;
};

// write_patched_image up to the commit: on success `staged` holds the files to commit (or to
// discard); on failure nothing is left, and it fails as write_patched_image does.
[[nodiscard]] Result<void> stage_patched_image(const DiscImage& image,
                                               const std::vector<FileReplacement>& files,
                                               const std::string& new_image_path,
                                               const std::string& new_cue_path,
                                               StagedImage& staged);

// The same as planned with `options`: grown files take their planned places, their directory
// records in every tree get their new extent and size, every volume descriptor the new volume
// size; the track grows in sectors of its own mode (a Mode 2 file's sectors get its subheader,
// its end-of-record and end-of-file flags on its new last sector), and whatever follows the
// track in its data file moves back by as many sectors, the new sheet's times with it. A
// cooked form gets no sheet. Fails with FileWouldMove (the first such file) when a file would
// have to move without ImageOptions::relocate.
[[nodiscard]] Result<void> stage_patched_image(const DiscImage& image,
                                               const std::vector<FileReplacement>& files,
                                               const std::string& new_image_path,
                                               const std::string& new_cue_path,
                                               const ImageOptions& options, StagedImage& staged);

// The staged files as a set to commit (platform/file_set.h); `staged` must outlive it.
[[nodiscard]] std::vector<SetFile> staged_image_set(StagedImage& staged);

// Removes the staged files.
void discard_staged_image(StagedImage& staged);
