#include "output/truecolour.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "output_fixture.h"

namespace {

using Halving = OutputTest;

struct PairCase {
  std::uint16_t left;
  std::uint16_t right;
  std::array<std::uint8_t, 3> blue_green_red;
};

class HalvingPairs : public OutputTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(HalvingPairs, AveragesChannelByChannel) {
  const auto [left, right, expected] = GetParam();
  set_picture(512, 1);
  set_colour(1, left);
  set_colour(2, right);
  state.pixels[0] = 1;
  state.pixels[1] = 2;
  expand_and_halve(state);
  EXPECT_EQ(state.pixels[0], expected[0]);
  EXPECT_EQ(state.pixels[1], expected[1]);
  EXPECT_EQ(state.pixels[2], expected[2]);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, HalvingPairs,
    ::testing::Values(PairCase{0x7FFF, 0x0000, {124, 124, 124}},
                      PairCase{0x001F, 0x0000, {0, 0, 124}},
                      PairCase{0xFFFF, 0x0000, {124, 124, 124}},  // bit 15 plays no part
                      PairCase{0x8000, 0x0000, {0, 0, 0}}, PairCase{0x7C00, 0x03E0, {124, 124, 0}},
                      PairCase{0x7FFF, 0xFFFF, {248, 248, 248}},
                      PairCase{0x0001, 0x0002, {0, 0, 12}}),
    [](const auto& info) {
      char name[16];
      std::snprintf(name, sizeof name, "%04X_%04X", info.param.left, info.param.right);
      return std::string(name);
    });

TEST_F(Halving, HalvesTheWidthAndKeepsHeightAndPalette) {
  set_picture(640, 5);
  const std::vector<std::uint8_t> palette(state.palette, state.palette + PALETTE_SIZE);
  expand_and_halve(state);
  EXPECT_EQ(state.width, 320);
  EXPECT_EQ(state.height, 5);
  EXPECT_EQ(std::vector<std::uint8_t>(state.palette, state.palette + PALETTE_SIZE), palette);
}

// In place: every output pixel matches one worked out from an untouched copy of the indices.
// (The largest sizes the pixel buffer has to take are checked through write_bitmap_file.)
TEST_F(Halving, MatchesAnOutOfPlaceReference) {
  set_picture(512, 2, 7);
  const Bytes blue_green_red = expected_halved_bgr();
  expand_and_halve(state);
  ASSERT_EQ(state.width, 256);
  EXPECT_TRUE(std::equal(blue_green_red.begin(), blue_green_red.end(), state.pixels));
}

using TruecolourBitmap = OutputTest;

TEST_F(TruecolourBitmap, HeadersAndRowsOfAFiveTwelveByTwoPicture) {
  set_picture(512, 2);
  expand_and_halve(state);
  const Bytes halved(state.pixels, state.pixels + 768 * 2);

  Bytes bytes;
  ByteSink sink = memory_sink(bytes);
  write_truecolour_bmp(state, sink);
  ASSERT_FALSE(sink.failed);
  const Bytes expected_headers = {'B', 'M', 0x36, 0x06, 0, 0,  // file size 1,590 = 54 + 768 × 2
                                  0,   0,   0,    0,           // reserved
                                  54,  0,   0,    0,           // rows right after the headers
                                  40,  0,   0,    0,           // information header size
                                  0,   1,   0,    0,    2, 0, 0, 0,  // width 256, height 2
                                  1,   0,   24,   0,                 // planes, bits per pixel
                                  0,   0,   0,    0,    0, 0, 0, 0,  // no compression, no data size
                                  0,   0,   0,    0,    0, 0, 0, 0,  // resolutions
                                  0,   0,   0,    0,    0, 0, 0, 0};  // no palette
  ASSERT_EQ(bytes.size(), 54u + 768 * 2);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 54), expected_headers);
  // The bottom row first, with no padding.
  EXPECT_EQ(Bytes(bytes.begin() + 54, bytes.begin() + 54 + 768),
            Bytes(halved.begin() + 768, halved.end()));
  EXPECT_EQ(Bytes(bytes.begin() + 54 + 768, bytes.end()),
            Bytes(halved.begin(), halved.begin() + 768));
}

// Other widths never reach this writer, but the row layout still pads to four bytes.
TEST_F(TruecolourBitmap, PadsRowsToFourBytes) {
  state.width = 3;
  state.height = 2;
  for (std::uint8_t i = 0; i < 18; ++i) state.pixels[i] = static_cast<std::uint8_t>(i + 1);
  Bytes bytes;
  ByteSink sink = memory_sink(bytes);
  write_truecolour_bmp(state, sink);
  const Bytes expected_rows = {10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0,
                               1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0};
  ASSERT_EQ(bytes.size(), 54u + 24);
  EXPECT_EQ(le32_at(bytes, 2), 78u);
  EXPECT_EQ(Bytes(bytes.begin() + 54, bytes.end()), expected_rows);
}

}  // namespace
