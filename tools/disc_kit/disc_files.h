// Writing a synthetic disc: archives laid out in whole sectors, the sector tables of 1ST.BIN,
// and the files themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/catalogue.h"
#include "base/index_block.h"

// 1ST.BIN up to the end of its index block.
inline constexpr std::size_t FIRST_BIN_SIZE = INDEX_BLOCK_OFFSET + INDEX_BLOCK_SIZE;

// The whole sectors that `bytes` take, at least one.
[[nodiscard]] std::size_t sectors_for(std::size_t bytes);

// Pads `bytes` with zeros to a whole number of sectors.
void pad_to_sector(std::vector<std::uint8_t>& bytes);

// Appends `record` to `archive` in sectors of its own; returns the first of them.
std::uint32_t append_in_sectors(std::vector<std::uint8_t>& archive,
                                const std::vector<std::uint8_t>& record);

// Writes the sector table of `row` into 1ST.BIN: one start sector per range, then the closing
// entry. False when `sectors` is not that long.
[[nodiscard]] bool write_sector_table(std::vector<std::uint8_t>& first_bin, const CatalogueRow& row,
                                      const std::vector<std::uint32_t>& sectors);

// The bytes of the file at `path`, or none.
[[nodiscard]] std::vector<std::uint8_t> read_file(const std::filesystem::path& path);

// Writes `size` bytes to the file at `path`, replacing it. False, with a message on standard
// error, when that fails.
[[nodiscard]] bool write_file(const std::filesystem::path& path, const void* data,
                              std::size_t size);
