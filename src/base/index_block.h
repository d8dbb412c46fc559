// The index block: the window of 1ST.BIN that holds the sector tables of five categories.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/byte_source.h"
#include "base/sector.h"

inline constexpr std::size_t INDEX_BLOCK_SIZE = 81920;      // 0x14000
inline constexpr std::int64_t INDEX_BLOCK_OFFSET = 131072;  // 0x20000: where it starts in 1ST.BIN

// The low byte of the PORT table's closing entry is wrong on the disc; it is set to this value
// after every load.
inline constexpr std::size_t INDEX_FIXUP_OFFSET = 4453;  // 0x1165
inline constexpr std::uint8_t INDEX_FIXUP_VALUE = 100;   // 0x64

struct IndexBlock {
  std::uint8_t bytes[INDEX_BLOCK_SIZE];
};

struct IndexLoad {
  bool opened = false;              // 1ST.BIN could be opened for reading
  std::int32_t bytes_supplied = 0;  // how many block bytes came from the file; the rest are zero
};

// Reads the block from `source` and applies the fix-up. Bytes the source does not supply are
// zero. Returns how many block bytes came from the source.
[[nodiscard]] std::int32_t load_index_block(const ByteSource& source, IndexBlock& block);

// The same from the file at `path`, which must be a regular file.
[[nodiscard]] IndexLoad load_index_block(const std::string& path, IndexBlock& block);

// One archive range of a sector table: S(p) * 2048 up to S(p + 2) * 2048. The length is
// negative when the table goes down.
struct SectorRange {
  std::int32_t start;
  std::int32_t length;
};

// p is an entry offset of a sector table, table_first <= p < table_end.
[[nodiscard]] SectorRange sector_range(const IndexBlock& block, std::int32_t p);
