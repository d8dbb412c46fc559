// The patch of a new disc image: a VCDIFF delta (output/vcdiff.h) that turns the source image's
// data file into the new one, written from a plan of where the new bytes come from
// (patch_plan.h). A piece the plan says is the source's own bytes becomes one copy, after a
// look at its ends; a piece written anew is compared with the source where the plan points,
// what matches copied, the rest added (a long run of one byte as a run). The windows end where
// they are work enough for a thread (so a moved file's thousands of sectors, or a picture's new
// record, are shared among threads), and are made on several threads, each as its stretches
// come, and written in order. Each window's Adler-32 comes from the bytes read back from the new
// file where they are new, and from the source's own sums (made beforehand, beside the rest of
// the pack) where they are copied.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands/pack/patch_plan.h"
#include "output/byte_sink.h"
#include "platform/input_file.h"

struct PatchFacts {
  std::int64_t source_size = 0;
  std::uint32_t source_crc32 = 0;  // zlib's CRC-32 of the whole source data file
  std::int64_t patch_size = 0;     // bytes written
};

// The source's sums, made on threads of their own while pack does the rest: zlib's Adler-32 of
// each block of SUM_BLOCK bytes, and the CRC-32 of the whole. Then, on the same threads, the
// buffers the patch's threads will use are touched once: memory touched for the first time
// costs more than the patch's work in it, and there it costs nothing that pack waits for.
inline constexpr std::int64_t SUM_BLOCK = std::int64_t{1} << 14;
inline constexpr std::size_t SUM_THREADS = 4;
struct PatchBuffers;
struct SourceSums {
  InputFile file;
  std::vector<std::uint32_t> block_adler;
  std::uint32_t crc32 = 0;
  bool failed = false;  // the source could not be read
  std::atomic<bool> stop{false};
  std::thread thread;
  std::unique_ptr<PatchBuffers> buffers;

  SourceSums();
  SourceSums(const SourceSums&) = delete;
  SourceSums& operator=(const SourceSums&) = delete;
  ~SourceSums();  // stops the threads early
};

// Starts the sums of the file at `path`, on up to min(jobs, SUM_THREADS) threads; returns at once.
void start_source_sums(const std::string& path, std::size_t jobs, SourceSums& sums);

// Waits for them; false when the source could not be read.
[[nodiscard]] bool finish_source_sums(SourceSums& sums);

enum class PatchFailure { None, SourceRead, TargetRead, Write };

// Writes the patch of `target` (of `pieces`' length) over `source`, whose finished sums are
// `sums`, into `sink`, on up to `jobs` threads, and the source's size and CRC-32 into `facts`.
[[nodiscard]] PatchFailure write_patch(const std::vector<PatchPiece>& pieces,
                                       const InputFile& source, const InputFile& target,
                                       SourceSums& sums, ByteSink& sink, std::size_t jobs,
                                       PatchFacts& facts);
