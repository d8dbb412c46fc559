// Replacing stretches of an archive by longer ones: every byte behind a stretch that grows
// moves back by its growth, as one block with its bytes unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/index_block.h"  // SECTOR_SIZE
#include "pack/pack_failure.h"

// The sector number that the most sectors of an archive allow (16-bit table entries).
inline constexpr std::int64_t MAX_SECTOR = 65535;

struct Splice {
  std::int64_t start;               // in the original archive: a sector boundary
  std::int64_t old_length;          // the bytes replaced: more than 0, whole sectors
  std::vector<std::uint8_t> bytes;  // what takes their place: whole sectors, at least old_length
  std::size_t record = 0;           // the new record that made it (for messages)
};

[[nodiscard]] constexpr std::int64_t whole_sectors(std::int64_t bytes) {
  return (bytes + static_cast<std::int64_t>(SECTOR_SIZE) - 1) /
         static_cast<std::int64_t>(SECTOR_SIZE);
}

// Sorts the splices by start. False when two of them overlap.
[[nodiscard]] bool order_splices(std::vector<Splice>& splices);

// The original with each splice in place (the original read as zero bytes past its end, where a
// splice lies there).
[[nodiscard]] std::vector<std::uint8_t> apply_splices(std::span<const std::uint8_t> original,
                                                      const std::vector<Splice>& splices);

// Where byte `position` of the original lies afterwards: behind every splice that ends at or
// before it, moved by their growth.
[[nodiscard]] std::int64_t moved_position(const std::vector<Splice>& splices,
                                          std::int64_t position);
