/*
 * Writes palette pictures into a byte vector with write_palette_bmp and compares the result with
 * the expected layout: 54 bytes of headers, 256 palette entries of four bytes, then the rows,
 * bottom one first and padded to a multiple of four. Two of the tests also send the same picture
 * through write_bitmap_file and require the file to hold the same bytes. The widths used there are
 * neither 512 nor 640, so that call takes the palette path.
 */
#include "output/palette_bmp.h"

#include <gtest/gtest.h>

#include "output/emit.h"
#include "output_fixture.h"
#include "support/pillow_reader.h"

namespace {

// The first stored row begins here, at 1,078.
constexpr std::size_t ROWS_OFFSET = 54 + 4 * 256;

Bytes write_to_memory(const RunState& state) {
  Bytes bytes;
  ByteSink sink = memory_sink(bytes);
  write_palette_bmp(state, sink);
  EXPECT_FALSE(sink.failed);
  return bytes;
}

using PaletteBitmap = OutputTest;

TEST_F(PaletteBitmap, HeadersOfAFiveByTwoPicture) {
  set_picture(5, 2);
  const Bytes bytes = write_to_memory(state);
  // Five pixels are stored in 8 bytes, so the size is 1,078 + 16 = 1,094, or 0x446, with the low
  // byte first.
  const Bytes expected_headers = {
      'B',  'M',  0x46, 0x04, 0, 0,         // file size 1,094 = 1,078 + 8 × 2
      0,    0,    0,    0,                  // reserved
      0x36, 0x04, 0,    0,                  // rows at 1,078
      40,   0,    0,    0,                  // information header size
      5,    0,    0,    0,    2, 0, 0, 0,   // width, height
      1,    0,    8,    0,                  // planes, bits per pixel
      0,    0,    0,    0,    0, 0, 0, 0,   // no compression, no data size
      0,    0,    0,    0,    0, 0, 0, 0,   // resolutions
      0,    1,    0,    0,    0, 0, 0, 0};  // 256 colours used, 0 important
  ASSERT_EQ(bytes.size(), 1094u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 54), expected_headers);
}

TEST_F(PaletteBitmap, ColourWordsBecomeBlueGreenRedZero) {
  set_picture(1, 1);
  state.pixels[0] = 0;  // the picture uses one index; all 256 entries are still written
  // 0x4210 has 16 in each channel, which becomes 128. 0x8000 has nothing but bit 15 and so comes
  // out black.
  const std::uint16_t words[] = {0x001F, 0x7C00, 0xFFFF, 0x7FFF, 0x03E0, 0x8000, 0x4210};
  for (std::size_t i = 0; i < std::size(words); ++i) set_colour(i, words[i]);
  // Three different channel values make a swapped order visible: times 8 they are 16, 24 and 40.
  // Index 255 also shows that the palette is written to its end.
  set_colour(255, 0x0865);  // blue 2, green 3, red 5
  const Bytes bytes = write_to_memory(state);
  auto entry = [&](std::size_t i) {
    return Bytes(bytes.begin() + 54 + 4 * i, bytes.begin() + 58 + 4 * i);
  };
  EXPECT_EQ(entry(0), (Bytes{0, 0, 248, 0}));      // pure red
  EXPECT_EQ(entry(1), (Bytes{248, 0, 0, 0}));      // pure blue
  EXPECT_EQ(entry(2), (Bytes{248, 248, 248, 0}));  // bit 15 plays no part...
  EXPECT_EQ(entry(3), (Bytes{248, 248, 248, 0}));  // ...so this is the same
  EXPECT_EQ(entry(4), (Bytes{0, 248, 0, 0}));
  EXPECT_EQ(entry(5), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(entry(6), (Bytes{128, 128, 128, 0}));
  EXPECT_EQ(entry(255), (Bytes{16, 24, 40, 0}));
  // A single pixel still takes a padded row of four bytes.
  EXPECT_EQ(bytes.size(), ROWS_OFFSET + 4);
}

TEST_F(PaletteBitmap, HeightZeroIsHeadersAndPaletteOnly) {
  set_picture(7, 0);
  set_colour(200, 0x001F);
  const Bytes bytes = write_to_memory(state);
  ASSERT_EQ(bytes.size(), ROWS_OFFSET);
  EXPECT_EQ(le32_at(bytes, 2), ROWS_OFFSET);
  EXPECT_EQ(le32_at(bytes, 18), 7u);
  EXPECT_EQ(le32_at(bytes, 22), 0u);
  // Entry 200 starts 200 × 4 = 800 bytes into the palette. The full palette is there even though
  // no pixel refers to it.
  EXPECT_EQ(Bytes(bytes.begin() + 54 + 800, bytes.begin() + 804 + 54), (Bytes{0, 0, 248, 0}));

  ASSERT_TRUE(write_bitmap_file(state, "ZERO", 1).ok());
  EXPECT_EQ(read_file(dir / "ZERO01.BMP"), bytes);
}

// The padding is listed by hand instead of being computed, so the test does not repeat the
// writer's arithmetic.
struct WidthCase {
  std::int32_t width;
  std::size_t pad;
};

class PaletteBitmapRows : public OutputTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(PaletteBitmapRows, BottomRowFirstPaddedToFourBytes) {
  const auto [width, pad] = GetParam();
  const std::int32_t height = 3;
  set_picture(width, height, static_cast<std::uint32_t>(width));
  // Copied before any write, to serve both as the source of the expected rows and as proof that
  // the pixel buffer did not change.
  const Bytes picture = indices();

  const Bytes bytes = write_to_memory(state);
  const std::size_t stored_row = width + pad;
  ASSERT_EQ(bytes.size(), ROWS_OFFSET + stored_row * height);
  EXPECT_EQ(le32_at(bytes, 2), bytes.size());
  EXPECT_EQ(le32_at(bytes, 18), static_cast<std::uint32_t>(width));
  EXPECT_EQ(le32_at(bytes, 22), static_cast<std::uint32_t>(height));
  EXPECT_EQ(le16_at(bytes, 28), 8u);
  for (std::int32_t stored = 0; stored < height; ++stored) {
    const auto row = bytes.begin() + ROWS_OFFSET + stored * stored_row;
    // Stored row 0 is picture row 2, stored row 1 is row 1, and stored row 2 is row 0.
    const auto source = picture.begin() + (height - 1 - stored) * width;
    EXPECT_EQ(Bytes(row, row + width), Bytes(source, source + width)) << "stored row " << stored;
    // The padding bytes must be zero, not leftovers from a neighbouring row.
    EXPECT_EQ(Bytes(row + width, row + stored_row), Bytes(pad, 0)) << "stored row " << stored;
  }

  // The file on disc holds the same bytes, and a real reader sees the picture.
  ASSERT_TRUE(write_bitmap_file(state, "PORT", 26).ok());
  const fs::path path = dir / "PORT1A.BMP";
  EXPECT_EQ(read_file(path), bytes);
  EXPECT_EQ(indices(), picture) << "the palette path leaves the pixel buffer as it was";

  // The checks that need no Pillow stand above this line, so they still count where the rest is
  // skipped.
  SKIP_UNLESS_PILLOW_RUNS();
  const PillowImage image = read_with_pillow(path.string());
  ASSERT_EQ(image.error, "");
  EXPECT_EQ(image.width, width);
  EXPECT_EQ(image.height, height);
  EXPECT_EQ(image.mode, "P");
  EXPECT_EQ(image.palette, expected_palette());
  EXPECT_EQ(image.pixels, picture);
}

// These widths cover the four remainders modulo 4. For instance 321 leaves 1 and needs 3 bytes to
// reach 324, while 8 needs none.
INSTANTIATE_TEST_SUITE_P(Widths, PaletteBitmapRows,
                         ::testing::Values(WidthCase{1, 3}, WidthCase{5, 3}, WidthCase{6, 2},
                                           WidthCase{7, 1}, WidthCase{8, 0}, WidthCase{321, 3}),
                         [](const auto& info) { return "W" + std::to_string(info.param.width); });

}  // namespace
