// Replacing stretches of an archive by longer or shorter ones, and putting new bytes between two
// of its bytes: every byte behind a stretch moves by what it grew or shrank, as one block with
// its bytes unchanged. The new archive is never
// held whole: it is the original's bytes with the splices in place, read through a ByteSource
// and written stretch by stretch, so that the unchanged bytes go from file to file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/byte_source.h"
#include "base/index_block.h"  // SECTOR_SIZE

struct Splice {
  std::int64_t start;               // in the original archive
  std::int64_t old_length;          // the bytes replaced; 0 for bytes put in at `start`
  std::vector<std::uint8_t> bytes;  // what takes their place
  std::size_t record = 0;           // the new record that made it (for messages)
};

[[nodiscard]] constexpr std::int64_t whole_sectors(std::int64_t bytes) {
  return (bytes + static_cast<std::int64_t>(SECTOR_SIZE) - 1) /
         static_cast<std::int64_t>(SECTOR_SIZE);
}

// Sorts the splices by start, those that replace nothing first among those of one start (in the
// order given). False when two of them overlap.
[[nodiscard]] bool order_splices(std::vector<Splice>& splices);

// Where byte `position` of the original lies afterwards: behind every splice that ends at or
// before it, moved by their growth.
[[nodiscard]] std::int64_t moved_position(const std::vector<Splice>& splices,
                                          std::int64_t position);

// An archive rebuilt: the original of `original_size` bytes with the ordered splices in place
// (the original read as zero bytes past its end, where a splice lies there).
struct SplicedArchive {
  std::int64_t original_size = 0;
  std::vector<Splice> splices;
};

[[nodiscard]] std::int64_t spliced_size(const SplicedArchive& archive);

// Whether every splice only overwrites bytes of the original, as many as it replaces: then the
// new archive is the original with those bytes overwritten, of the same size.
[[nodiscard]] bool spliced_in_place(const SplicedArchive& archive);

// One stretch of a spliced archive: `length` bytes of the original from `from` (zeros where the
// original has none), or the bytes of a splice.
struct Stretch {
  std::int64_t at;      // where it begins in the new archive
  std::int64_t length;  // more than 0
  std::int64_t from;    // in the original, when `bytes` is null
  const std::vector<std::uint8_t>* bytes;
};

// The stretches in order, together covering the new archive.
[[nodiscard]] std::vector<Stretch> stretches_of(const SplicedArchive& archive);

// A spliced archive over its original, for reading. Holds pointers to both, which must outlive
// it and the sources made from it.
struct SplicedView {
  const ByteSource* original;
  std::vector<Stretch> stretches;
};

[[nodiscard]] SplicedView spliced_view(const ByteSource& original, const SplicedArchive& archive);
// The new archive as a ByteSource; `view` must outlive it.
[[nodiscard]] ByteSource spliced_source(const SplicedView& view);

// Where the `length` bytes from `position` of the new archive were in the original, when they
// are all unchanged bytes of it; -1 when any of them is a splice's or lies past the original.
[[nodiscard]] std::int64_t original_position(const SplicedView& view, std::int64_t position,
                                             std::int64_t length);

// The new archive whole; false when the original ends early.
[[nodiscard]] bool read_spliced(const ByteSource& original, const SplicedArchive& archive,
                                std::vector<std::uint8_t>& bytes);
