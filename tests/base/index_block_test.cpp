// Loading the index block from 1ST.BIN, its fix-up, and the ranges of the sector tables.
#include "base/index_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "base/catalogue.h"
#include "support/temp_dir.h"

namespace {

// Bytes that differ from their neighbours, so that a shifted read shows; never 100 at the
// fix-up offset.
std::string patterned_file(std::size_t size) {
  // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 250 is 214 and byte
  // 251 is 222, a step of 8 instead of 7.
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  const std::size_t fixup_in_file = INDEX_BLOCK_OFFSET + INDEX_FIXUP_OFFSET;
  // 0x3C is 60, so the change to 100 at this offset is visible after a load. A file that ends
  // earlier has no such byte to set.
  if (fixup_in_file < size) bytes[fixup_in_file] = static_cast<char>(0x3C);
  return bytes;
}

class LoadIndexBlock : public testing::Test {
 protected:
  TempDir dir;
  // gtest builds a new fixture for every test, so no bytes of one load reach the next.
  std::unique_ptr<IndexBlock> block = std::make_unique<IndexBlock>();
};

TEST_F(LoadIndexBlock, CopiesTheWindowAndFixesOneByte) {
  // The file goes on for 300 bytes after the window, so a load that ran to the end of the file
  // would give a different count.
  const std::string file = patterned_file(INDEX_BLOCK_OFFSET + INDEX_BLOCK_SIZE + 300);
  dir.write("1ST.BIN", file);
  const IndexLoad load = load_index_block(dir / "1ST.BIN", *block);
  EXPECT_TRUE(load.opened);
  EXPECT_EQ(load.bytes_supplied, static_cast<std::int32_t>(INDEX_BLOCK_SIZE));
  for (std::size_t x = 0; x < INDEX_BLOCK_SIZE; ++x) {
    const auto expected = x == INDEX_FIXUP_OFFSET
                              ? INDEX_FIXUP_VALUE
                              : static_cast<std::uint8_t>(file[INDEX_BLOCK_OFFSET + x]);
    ASSERT_EQ(block->bytes[x], expected) << "block offset " << x;
  }
  // The PORT range ends at the sector whose high byte the file gives and whose low byte is 100.
  const SectorRange port = sector_range(*block, catalogue_row(Category::PORT).table_first);
  // Offset 4452 is the high byte of PORT's closing entry and the fix-up is the low byte after it.
  // With a high byte of 1 the range would end at (256 + 100) x 2,048 = 729,088.
  const int high = static_cast<std::uint8_t>(file[INDEX_BLOCK_OFFSET + 4452]);
  EXPECT_EQ(port.start + port.length, (high * 256 + 100) * 2048);
}

TEST_F(LoadIndexBlock, AShortFileLeavesTheRestZeroAndSaysHowMuchItGave) {
  const std::string file = patterned_file(INDEX_BLOCK_OFFSET + 5000);
  dir.write("1ST.BIN", file);
  std::memset(block->bytes, 0xEE, sizeof block->bytes);  // no stale bytes survive the load
  const IndexLoad load = load_index_block(dir / "1ST.BIN", *block);
  EXPECT_TRUE(load.opened);
  EXPECT_EQ(load.bytes_supplied, 5000);
  EXPECT_EQ(block->bytes[4999], static_cast<std::uint8_t>(file[INDEX_BLOCK_OFFSET + 4999]));
  // Zero is expected here without exception because the fix-up offset, 4453, lies among the 5,000
  // bytes supplied.
  for (std::size_t x = 5000; x < INDEX_BLOCK_SIZE; ++x) ASSERT_EQ(block->bytes[x], 0) << x;
}

// An opened file may still supply nothing, so a caller has to look at bytes_supplied, as
// index_covers_table does, and not at `opened` alone. The fix-up is applied whatever the file
// gave.
TEST_F(LoadIndexBlock, AFileThatEndsBeforeTheWindowGivesNothingButTheFixUp) {
  dir.write("1ST.BIN", patterned_file(1000));
  const IndexLoad load = load_index_block(dir / "1ST.BIN", *block);
  EXPECT_TRUE(load.opened);
  EXPECT_EQ(load.bytes_supplied, 0);
  for (std::size_t x = 0; x < INDEX_BLOCK_SIZE; ++x) {
    ASSERT_EQ(block->bytes[x], x == INDEX_FIXUP_OFFSET ? INDEX_FIXUP_VALUE : 0) << x;
  }
}

TEST_F(LoadIndexBlock, AMissingFileIsNotOpened) {
  EXPECT_FALSE(load_index_block(dir / "1ST.BIN", *block).opened);
  // On some systems a directory can be opened for reading and fails only at the read, so it is a
  // case of its own.
  EXPECT_FALSE(load_index_block(dir.dir(), *block).opened) << "a directory is not the file";
}

// Both results are in bytes: start is the first number x 2,048, length the second minus the first,
// x 2,048.
struct RangeCase {
  std::uint8_t entry[4];  // two big-endian sector numbers
  std::int32_t start;
  std::int32_t length;
};

class SectorRangeOf : public testing::TestWithParam<RangeCase> {};

TEST_P(SectorRangeOf, GoesFromOneSectorNumberToTheNext) {
  auto block = std::make_unique<IndexBlock>();
  constexpr std::int32_t p = 48354;  // the last entry of BGCG: it ends at the closing entry
  // A range needs four bytes, its own entry and the next one, so the last range also reads the
  // closing entry, at 48356.
  std::memcpy(block->bytes + p, GetParam().entry, 4);
  const SectorRange range = sector_range(*block, p);
  EXPECT_EQ(range.start, GetParam().start);
  EXPECT_EQ(range.length, GetParam().length);
}

// The first case is sectors 16 to 24: 16 x 2,048 = 32,768 and 8 x 2,048 = 16,384. The others are
// an empty range, the largest length, the largest start, and a table that goes down from 2 to 1,
// whose length stays negative.
INSTANTIATE_TEST_SUITE_P(Cases, SectorRangeOf,
                         testing::Values(RangeCase{{0x00, 0x10, 0x00, 0x18}, 32768, 16384},
                                         RangeCase{{0x01, 0x02, 0x01, 0x02}, 258 * 2048, 0},
                                         RangeCase{{0x00, 0x00, 0xFF, 0xFF}, 0, 65535 * 2048},
                                         RangeCase{{0xFF, 0xFF, 0xFF, 0xFF}, 65535 * 2048, 0},
                                         RangeCase{{0x00, 0x02, 0x00, 0x01}, 4096, -2048}));

TEST(Catalogue, TablesLieInTheBlockApartAndOnlyPortCoversTheFixUp) {
  std::set<std::int32_t> covered;
  for (const CatalogueRow& row : CATALOGUE) {
    if (row.walker == WalkerKind::Directory) continue;
    ASSERT_EQ(row.table_first % 2, 0);
    ASSERT_EQ(row.table_end % 2, 0);
    ASSERT_LE(row.table_first, row.table_end);
    ASSERT_LE(row.table_end + 2, static_cast<std::int32_t>(INDEX_BLOCK_SIZE));
    // Runs to table_end + 1 to take in both bytes of the closing entry. insert gives false for an
    // offset that is already in the set, which is how two tables that share a byte are found.
    for (std::int32_t x = row.table_first; x <= row.table_end + 1; ++x) {
      EXPECT_TRUE(covered.insert(x).second) << row.base_name << " overlaps at " << x;
    }
    const bool holds_fixup = row.table_first <= static_cast<std::int32_t>(INDEX_FIXUP_OFFSET) &&
                             static_cast<std::int32_t>(INDEX_FIXUP_OFFSET) <= row.table_end + 1;
    EXPECT_EQ(holds_fixup, row.base_name == "PORT") << row.base_name;
  }
  EXPECT_EQ(static_cast<std::int32_t>(INDEX_FIXUP_OFFSET),
            catalogue_row(Category::PORT).table_end + 1);
}

}  // namespace
