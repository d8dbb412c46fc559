/*
 * Rounds byte buffers up to whole sectors, strings records together into an archive and stores
 * start sectors as big-endian 16-bit words in 1ST.BIN. The start that append_in_sectors returns is
 * what a caller later hands to write_sector_table, so records are appended before their table is
 * written.
 */
#include "disc_kit/disc_files.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "base/big_endian.h"
#include "walkers/sector_table_format.h"

std::size_t sectors_for(std::size_t bytes) {
  return std::max<std::size_t>(1, (bytes + SECTOR_SIZE - 1) / SECTOR_SIZE);
}

void pad_to_sector(std::vector<std::uint8_t>& bytes) {
  bytes.resize(sectors_for(bytes.size()) * SECTOR_SIZE, 0);
}

std::uint32_t append_in_sectors(std::vector<std::uint8_t>& archive,
                                const std::vector<std::uint8_t>& record) {
  // The division is exact only when the archive already ends on a sector boundary, which the
  // padding below restores after each record.
  const auto start = static_cast<std::uint32_t>(archive.size() / SECTOR_SIZE);
  archive.insert(archive.end(), record.begin(), record.end());
  pad_to_sector(archive);
  return start;
}

bool write_sector_table(std::vector<std::uint8_t>& first_bin, const CatalogueRow& row,
                        const std::vector<std::uint32_t>& sectors) {
  const auto expected = static_cast<std::size_t>(table_ranges(row) + 1);
  if (sectors.size() != expected) return false;
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    write_be16(first_bin.data() + INDEX_BLOCK_OFFSET + row.table_first + TABLE_ENTRY_SIZE * i,
               sectors[i]);
  }
  return true;
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool write_file(const std::filesystem::path& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closing flushes the buffer, so a write that fails only then still shows in the test below.
  out.close();
  if (!out) std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
  return static_cast<bool>(out);
}
