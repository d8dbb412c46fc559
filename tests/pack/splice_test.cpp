// Replacing stretches of an archive: bytes before a splice stay, a splice's bytes take its
// place, everything behind it moves back by its growth as one block.
#include "pack/splice.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

constexpr std::int64_t S = static_cast<std::int64_t>(SECTOR_SIZE);

std::vector<std::uint8_t> counting(std::size_t sectors) {
  std::vector<std::uint8_t> bytes(sectors * SECTOR_SIZE);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i / 7);
  return bytes;
}

TEST(Splice, GrowingStretchesMoveEverythingBehindThemAsOneBlock) {
  const std::vector<std::uint8_t> original = counting(10);
  // Sectors 2-3 become three sectors of 0xAA; sector 6 is rewritten in place with 0xBB.
  std::vector<Splice> splices = {{6 * S, S, std::vector<std::uint8_t>(S, 0xBB), 1},
                                 {2 * S, 2 * S, std::vector<std::uint8_t>(3 * S, 0xAA), 0}};
  ASSERT_TRUE(order_splices(splices));
  EXPECT_EQ(splices[0].record, 0u);
  const std::vector<std::uint8_t> out = apply_splices(original, splices);
  ASSERT_EQ(out.size(), 11 * SECTOR_SIZE);
  const auto sector = [&](const std::vector<std::uint8_t>& b, std::int64_t n) {
    return std::vector<std::uint8_t>(b.begin() + n * S, b.begin() + (n + 1) * S);
  };
  EXPECT_EQ(sector(out, 0), sector(original, 0));
  EXPECT_EQ(sector(out, 1), sector(original, 1));
  for (std::int64_t n : {2, 3, 4}) EXPECT_EQ(sector(out, n), std::vector<std::uint8_t>(S, 0xAA));
  EXPECT_EQ(sector(out, 5), sector(original, 4));
  EXPECT_EQ(sector(out, 6), sector(original, 5));
  EXPECT_EQ(sector(out, 7), std::vector<std::uint8_t>(S, 0xBB));
  for (std::int64_t n = 8; n < 11; ++n) EXPECT_EQ(sector(out, n), sector(original, n - 1));

  const std::pair<std::int64_t, std::int64_t> moves[] = {
      {0, 0},         {2 * S, 2 * S}, {3 * S, 3 * S},  {4 * S, 5 * S},
      {6 * S, 7 * S}, {7 * S, 8 * S}, {10 * S, 11 * S}};
  for (const auto& [before, after] : moves) EXPECT_EQ(moved_position(splices, before), after);
}

TEST(Splice, OverlappingStretchesAreRefusedAndAStretchPastTheEndReadsZeros) {
  std::vector<Splice> overlapping = {{0, 2 * S, std::vector<std::uint8_t>(2 * S), 0},
                                     {S, S, std::vector<std::uint8_t>(S), 1}};
  EXPECT_FALSE(order_splices(overlapping));

  const std::vector<std::uint8_t> original = counting(2);
  const std::vector<Splice> beyond = {{3 * S, S, std::vector<std::uint8_t>(2 * S, 0xCC), 0}};
  const std::vector<std::uint8_t> out = apply_splices(original, beyond);
  ASSERT_EQ(out.size(), 5 * SECTOR_SIZE);
  EXPECT_TRUE(std::equal(original.begin(), original.end(), out.begin()));
  EXPECT_TRUE(std::all_of(out.begin() + 2 * S, out.begin() + 3 * S, [](auto b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(out.begin() + 3 * S, out.end(), [](auto b) { return b == 0xCC; }));
}

}  // namespace
