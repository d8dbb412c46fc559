// Where each byte of a new image's data file comes from, as pack knows it from what it changed:
// stretches that are bytes of the source image as they were (to be copied without a look), and
// stretches that pack wrote anew, each with the place in the source where like bytes most
// likely are (the same sector rewritten in place), to be compared there. The plan of the patch
// that turns the source's data file into the new one (patch_writer.h).
#pragma once

#include <cstdint>
#include <vector>

#include "disc/image_writer.h"
#include "disc/iso9660.h"
#include "disc/track.h"
#include "pack/splice.h"

struct PatchPiece {
  std::int64_t at = 0;      // in the new data file
  std::int64_t length = 0;  // more than 0
  std::int64_t from = -1;   // in the source's data file; -1: nowhere to look
  bool same = false;        // the bytes at `from` are these bytes, as they were
};

// A file of the image written anew over its own extent.
struct RewrittenFile {
  const DiscFile* file = nullptr;
  std::int64_t new_size = 0;
  // The new file as stretches of the old one (a rebuilt archive's), or null: all of it new.
  const std::vector<Stretch>* stretches = nullptr;
};

// The pieces that say what the rebuilt sectors of `files`, rewritten over their own extents of
// the track `track` (image_writer.h), hold: each file's sectors up to its new end, with the
// directory sector of each file whose size changed. In order; they cover those sectors only.
[[nodiscard]] std::vector<PatchPiece> rewritten_pieces(const TrackLayout& track,
                                                       const std::vector<RewrittenFile>& files);

// The whole plan of a new data file, from the writer's record of it (`layout`: its runs, copied
// from the source or bytes of its own) and what `known` says about bytes of its own; the other
// bytes of its own are looked for at their own place in the source.
[[nodiscard]] std::vector<PatchPiece> patch_plan(const std::vector<ImageRun>& layout,
                                                 const std::vector<PatchPiece>& known);
