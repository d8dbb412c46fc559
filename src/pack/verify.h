// The check before anything is written: the rebuilt archive, walked with the product's own
// walker and decoded with its decoder, must give every picture of the original, in the same
// places of the walk, with the same skipped units; each changed picture exactly as edited and
// every other one exactly as the original decodes.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "base/catalogue.h"
#include "base/index_block.h"
#include "base/result.h"
#include "base/run_state.h"
#include "codec/encoder.h"
#include "pack/archive_walk.h"
#include "pack/reencode.h"
#include "pack/splice.h"

struct ArchiveBytes {
  const IndexBlock& index;  // as loaded from its 1ST.BIN (fixed up)
  const ByteSource& bytes;
};

// `changed` pairs the index of a picture in `walked` (the walk of `original`) with the digest of
// what it must decode to now. `origin`, when given, is the splicing that `rebuilt` reads: a record
// that it shows to be the very bytes of the original's record, unchanged, needs no reading (the
// decoder reads nothing but the record's bytes: the same bytes decode the same). Without it every
// record is read and compared. `a` and `b` are two run states with buffers, for decoding side by
// side; the records are read and decoded on up to `jobs` threads (the calling one with `a` and
// `b`, each other with buffers of its own). Fails with NotVerified, or RecordNotRead, naming the
// first picture (or unit) in the walk that differs, whatever the number of jobs.
[[nodiscard]] Result<void> verify_archive(
    const CatalogueRow& row, const ArchiveBytes& original, const WalkedArchive& walked,
    const ArchiveBytes& rebuilt, const SplicedView* origin,
    const std::vector<std::pair<std::size_t, const PictureDigest*>>& changed, RunState& a,
    RunState& b, std::size_t jobs = 1);
