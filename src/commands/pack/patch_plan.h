// Where each byte of a new image's data file comes from, as pack knows it from what it changed:
// stretches that are bytes of the source image as they were (to be copied without a look), and
// stretches that pack wrote anew, each with the place in the source where like bytes most
// likely are (the same sector, or the one a file's bytes came from), to be compared there. The
// plan of the patch that turns the source's data file into the new one (patch_writer.h).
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
  bool look = false;        // with `same`: worked out here, so to be looked at before it is used
};

// The data track in the source and in the new image: the same layout, or (a raw image written
// as an ISO) its cooked form, from byte 0 of the new file.
struct PatchTracks {
  TrackLayout source;
  TrackLayout target;
};

// A file of the image written anew: over its own extent, or at `new_extent` when it moved.
struct RewrittenFile {
  const DiscFile* file = nullptr;
  std::int64_t new_size = 0;
  std::int64_t new_extent = 0;
  // The new file as stretches of the old one (a rebuilt archive's), or null: all of it new.
  const std::vector<Stretch>* stretches = nullptr;
};

// The file `now` as stretches of `old` (pack/splice.h): old bytes where the two are alike at
// the same place, new bytes elsewhere, a short alike stretch between new ones taken with them.
// The index, whose few changed entries pack knows only by comparing the two.
[[nodiscard]] std::vector<Stretch> stretches_against(const std::vector<std::uint8_t>& old,
                                                   const std::vector<std::uint8_t>& now);

// The pieces that say what the sectors of the rewritten `files` in the new image hold (each
// file's sectors from its new extent up to its new end): its old bytes copied from where they
// were, a raw sector's header and codes looked for in the sector its first old bytes came from,
// its new bytes at its own place. In order; they cover those sectors only.
[[nodiscard]] std::vector<PatchPiece> rewritten_pieces(const PatchTracks& tracks,
                                                       const std::vector<RewrittenFile>& files);

// The whole plan of a new data file, from the writer's record of it (`layout`: its runs, copied
// from the source or bytes of its own) and what `known` says about bytes of its own; the other
// bytes of its own are looked for in the same sector of the source's track (headers, folders,
// descriptors), or nowhere past its end.
[[nodiscard]] std::vector<PatchPiece> patch_plan(const std::vector<ImageRun>& layout,
                                                 const std::vector<PatchPiece>& known,
                                                 const PatchTracks& tracks);
