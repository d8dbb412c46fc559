// Replacing stretches of an archive: bytes before a splice stay, a splice's bytes take its
// place, everything behind it moves back by its growth as one block. The new archive is read
// through its stretches, and says which of its bytes are the original's own.
#include "pack/splice.h"

#include <gtest/gtest.h>

#include <numeric>
#include <span>
#include <vector>

#include "base/memory_source.h"

namespace {

constexpr std::int64_t S = static_cast<std::int64_t>(SECTOR_SIZE);

std::vector<std::uint8_t> counting(std::size_t sectors) {
  std::vector<std::uint8_t> bytes(sectors * SECTOR_SIZE);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i / 7);
  return bytes;
}

std::vector<std::uint8_t> spliced(const std::vector<std::uint8_t>& original,
                                  const std::vector<Splice>& splices) {
  const std::span<const std::uint8_t> view(original);
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(read_spliced(memory_source(view),
                           {static_cast<std::int64_t>(original.size()), splices}, out));
  EXPECT_EQ(static_cast<std::int64_t>(out.size()),
            spliced_size({static_cast<std::int64_t>(original.size()), splices}));
  return out;
}

TEST(Splice, GrowingStretchesMoveEverythingBehindThemAsOneBlock) {
  const std::vector<std::uint8_t> original = counting(10);
  // Sectors 2-3 become three sectors of 0xAA; sector 6 is rewritten in place with 0xBB.
  std::vector<Splice> splices = {{6 * S, S, std::vector<std::uint8_t>(S, 0xBB), 1},
                                 {2 * S, 2 * S, std::vector<std::uint8_t>(3 * S, 0xAA), 0}};
  ASSERT_TRUE(order_splices(splices));
  EXPECT_EQ(splices[0].record, 0u);
  const std::vector<std::uint8_t> out = spliced(original, splices);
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
  const std::vector<std::uint8_t> out = spliced(original, beyond);
  ASSERT_EQ(out.size(), 5 * SECTOR_SIZE);
  EXPECT_TRUE(std::equal(original.begin(), original.end(), out.begin()));
  EXPECT_TRUE(std::all_of(out.begin() + 2 * S, out.begin() + 3 * S, [](auto b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(out.begin() + 3 * S, out.end(), [](auto b) { return b == 0xCC; }));
}

// Reads at any place and of any length give the bytes of the whole; and a stretch that the
// splicing calls the original's is byte for byte the original there, while one that touches a
// splice, or the zeros past the original's end, is not called so.
TEST(Splice, ReadsAnywhereGiveTheWholeAndOnlyUnchangedBytesAreTheOriginals) {
  // The original ends in the middle of a sector; a splice grows sector 1, one of odd length
  // replaces 100 bytes of sector 4, and the last one lies past the original's end.
  std::vector<std::uint8_t> original = counting(7);
  original.resize(6 * SECTOR_SIZE + 500);
  std::vector<Splice> splices = {{S, S, std::vector<std::uint8_t>(2 * S + 3, 0xAA), 0},
                                 {4 * S + 10, 100, std::vector<std::uint8_t>(300, 0xBB), 1},
                                 {7 * S, S, std::vector<std::uint8_t>(S, 0xCC), 2}};
  ASSERT_TRUE(order_splices(splices));
  const std::vector<std::uint8_t> whole = spliced(original, splices);
  const SplicedArchive archive{static_cast<std::int64_t>(original.size()), splices};
  const std::span<const std::uint8_t> original_view(original);
  const ByteSource original_source = memory_source(original_view);
  const SplicedView view = spliced_view(original_source, archive);
  const ByteSource source = spliced_source(view);
  ASSERT_EQ(source.size, static_cast<std::int64_t>(whole.size()));

  std::size_t called_original = 0;
  for (std::int64_t at = 0; at < source.size; at += 997) {
    for (const std::int64_t length : {std::int64_t{1}, std::int64_t{700}, S, 3 * S}) {
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
      const std::size_t got = read_at(source, at, bytes.data(), bytes.size());
      const auto expected = static_cast<std::size_t>(std::min(length, source.size - at));
      ASSERT_EQ(got, expected) << at << " " << length;
      ASSERT_TRUE(std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(got),
                             whole.begin() + at))
          << at << " " << length;

      const std::int64_t from = original_position(view, at, length);
      if (from < 0) continue;
      ++called_original;
      ASSERT_LE(from + length, static_cast<std::int64_t>(original.size()));
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), original.begin() + from))
          << at << " " << length;
      EXPECT_EQ(from, at < S ? at : at < 4 * S + 10 + S + 3 ? at - S - 3 : at - S - 3 - 200);
    }
  }
  EXPECT_GT(called_original, 20u);
  // Touching a splice, or the zeros between the original's end and the last splice.
  EXPECT_EQ(original_position(view, S - 10, 20), -1);
  EXPECT_EQ(original_position(view, 4 * S + 10 + S + 3 - 1, 2), -1);
  EXPECT_EQ(original_position(view, 6 * S + 500 + S + 3 + 200 - 10, 20), -1);
  EXPECT_EQ(original_position(view, 0, 0), -1);
}

TEST(Splice, InPlaceWhenEverySpliceOverwritesAsManyBytesOfTheOriginal) {
  const auto splice = [](std::int64_t start, std::int64_t old_length, std::size_t length) {
    return Splice{start, old_length, std::vector<std::uint8_t>(length, 0xAA), 0};
  };
  const struct {
    std::vector<Splice> splices;
    bool in_place;
  } cases[] = {
      {{splice(0, 100, 100), splice(S, S, S)}, true},
      {{splice(0, 100, 100), splice(S, S, S + 1)}, false},  // grows
      {{splice(9 * S, S, S)}, true},                        // up to the last byte
      {{splice(9 * S + 1, S, S)}, false},                   // past the original's end
  };
  for (const auto& c : cases) {
    const SplicedArchive archive{10 * S, c.splices};
    EXPECT_EQ(spliced_in_place(archive), c.in_place);
    if (c.in_place) {
      EXPECT_EQ(spliced_size(archive), 10 * S);
    }
  }
}

}  // namespace
