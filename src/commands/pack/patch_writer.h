// The patch of a new disc image: a VCDIFF delta (output/vcdiff.h) that turns the source image's
// data file into the new one, written from a plan of where the new bytes come from
// (patch_plan.h). A piece the plan says is the source's own bytes becomes one copy, after a
// look at its ends; a piece written anew is compared with the source where the plan points,
// what matches copied, the rest added (a long run of one byte as a run). Windows are made on
// several threads, each with the Adler-32 of its bytes read back from the new file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "commands/pack/patch_plan.h"
#include "output/byte_sink.h"
#include "platform/input_file.h"

struct PatchFacts {
  std::int64_t source_size = 0;
  std::uint32_t source_crc32 = 0;  // zlib's CRC-32 of the whole source data file
  std::int64_t patch_size = 0;     // bytes written
};

enum class PatchFailure { None, SourceRead, TargetRead, Write };

// Writes the patch of `target` (of `pieces`' length) over `source` into `sink`, on up to `jobs`
// threads, and the source's size and CRC-32 into `facts`.
[[nodiscard]] PatchFailure write_patch(const std::vector<PatchPiece>& pieces,
                                       const InputFile& source, const InputFile& target,
                                       ByteSink& sink, std::size_t jobs, PatchFacts& facts);
