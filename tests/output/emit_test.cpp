/*
 * Runs write_bitmap_file against real files in a temporary directory and checks which of two
 * bitmap kinds comes out: 8-bit with a palette, or 24-bit at half the width. A typical test sets
 * truecolour_mode, fills the state with set_picture, copies the pixels it expects, calls the
 * writer and reads the file back. The copy has to come first, because the true-colour path halves
 * the picture inside state.pixels and changes state.width. The later tests cover replacing an old
 * file, buffers that must stay untouched, and an output directory that does not exist.
 */
#include "output/emit.h"

#include <gtest/gtest.h>

#include "output_fixture.h"
#include "support/pillow_reader.h"

namespace {

struct SelectionCase {
  bool mode;
  std::int32_t width;
  bool truecolour;  // expected path
};

class Selection : public OutputTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(Selection, TrueColourOnlyForWidths512And640WithTheModeOn) {
  const auto [mode, width, truecolour] = GetParam();
  state.truecolour_mode = mode;
  set_picture(width, 3, static_cast<std::uint32_t>(width));
  // Both expectations are taken before the write. Afterwards the true-colour path has changed the
  // pixel buffer and the width that these helpers read.
  const Bytes picture = indices();
  const Bytes halved = expected_halved_rgb();

  // 961 is 0x3C1, and a number from 4096 up gets three digits, which gives BGCG3C1 below.
  ASSERT_TRUE(write_bitmap_file(state, "BGCG", 4096 + 961).ok());
  const fs::path path = dir / "BGCG3C1.BMP";  // the same name on both paths
  SKIP_UNLESS_PILLOW_RUNS();
  const PillowImage image = read_with_pillow(path.string());
  ASSERT_EQ(image.error, "");
  EXPECT_EQ(image.height, 3);
  if (truecolour) {
    EXPECT_EQ(state.width, width / 2);
    EXPECT_EQ(image.width, width / 2);
    EXPECT_EQ(image.mode, "RGB");
    EXPECT_FALSE(image.has_palette);
    EXPECT_EQ(image.pixels, halved);
    // For width 512 this is 54 + 3 × 256 × 3 = 2,358. Rows of 768 or 960 bytes are already
    // multiples of four, so no padding is counted.
    EXPECT_EQ(fs::file_size(path), 54u + 3 * (width / 2) * 3);
  } else {
    EXPECT_EQ(state.width, width);
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.mode, "P");
    EXPECT_EQ(image.palette, expected_palette());
    EXPECT_EQ(image.pixels, picture);
  }
}

// 511 and 513 lie on either side of 512, and 256 and 1024 are its half and double, so a range or
// divisibility test in place of the two exact widths would fail here.
INSTANTIATE_TEST_SUITE_P(
    Widths, Selection,
    ::testing::Values(SelectionCase{true, 512, true}, SelectionCase{true, 640, true},
                      SelectionCase{true, 511, false}, SelectionCase{true, 513, false},
                      SelectionCase{true, 320, false}, SelectionCase{true, 1024, false},
                      SelectionCase{true, 256, false}, SelectionCase{false, 512, false},
                      SelectionCase{false, 640, false}),
    [](const auto& info) {
      return std::string(info.param.mode ? "ModeOn" : "ModeOff") + "W" +
             std::to_string(info.param.width);
    });

struct TallCase {
  std::int32_t width;
  std::int32_t height;
};

class TallestPictures : public OutputTest, public ::testing::WithParamInterface<TallCase> {};

// Halved in place at the largest sizes the pixel buffer has to take: every output pixel matches
// one worked out from an untouched copy of the indices, in the buffer and in the file.
TEST_P(TallestPictures, FitTheBufferAndReadBackExactly) {
  const auto [width, height] = GetParam();
  state.truecolour_mode = true;
  set_picture(width, height, 11);
  const Bytes halved = expected_halved_rgb();
  const Bytes blue_green_red = expected_halved_bgr();
  ASSERT_TRUE(write_bitmap_file(state, "EVENTCG", 4096 + 5).ok());
  ASSERT_EQ(state.width, width / 2);
  // The halved picture is larger than the indices it came from: 640 × 243 is 155,520 bytes before
  // and 320 × 243 × 3 = 233,280 after, in the same buffer.
  EXPECT_TRUE(std::equal(blue_green_red.begin(), blue_green_red.end(), state.pixels));

  const fs::path path = dir / "EVENTCG005.BMP";
  EXPECT_EQ(fs::file_size(path), 54u + 3u * (width / 2) * height);
  SKIP_UNLESS_PILLOW_RUNS();
  const PillowImage image = read_with_pillow(path.string());
  ASSERT_EQ(image.error, "");
  EXPECT_EQ(image.width, width / 2);
  EXPECT_EQ(image.height, height);
  EXPECT_EQ(image.mode, "RGB");
  EXPECT_TRUE(image.pixels == halved);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TallestPictures,
                         ::testing::Values(TallCase{640, 243}, TallCase{512, 303}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

using Emit = OutputTest;

TEST_F(Emit, HeightZeroTrueColourFileIsTheHeadersOnly) {
  state.truecolour_mode = true;
  set_picture(512, 0);
  ASSERT_TRUE(write_bitmap_file(state, "PORT", 3).ok());
  const Bytes bytes = read_file(dir / "PORT03.BMP");
  ASSERT_EQ(bytes.size(), 54u);
  // Offsets 2, 18, 22 and 28 hold the file size, width, height and bits per pixel. The width is
  // already halved to 256 although there are no rows.
  EXPECT_EQ(le32_at(bytes, 2), 54u);
  EXPECT_EQ(le32_at(bytes, 18), 256u);
  EXPECT_EQ(le32_at(bytes, 22), 0u);
  EXPECT_EQ(le16_at(bytes, 28), 24u);
}

TEST_F(Emit, ReplacesAFileLeftByARunInTheOtherMode) {
  const fs::path path = dir / "BGCG000.BMP";
  {
    // The inner scope closes the stream, so the old contents are on disc before the first bitmap
    // is written.
    std::ofstream old(path, std::ios::binary);
    old << std::string(600000, 'x');  // longer than either bitmap
  }
  state.truecolour_mode = true;
  set_picture(640, 4, 3);
  const Bytes picture = indices();
  ASSERT_TRUE(write_bitmap_file(state, "BGCG", 4096).ok());
  // 320 pixels of 3 bytes make 960 a row, 3,894 bytes in all. A write that did not truncate the
  // old file would still show 600,000.
  EXPECT_EQ(fs::file_size(path), 54u + 960 * 4);

  state.truecolour_mode = false;
  // The first write left the width at 320 and colours in the pixel buffer. The same seed builds
  // again the picture that was copied above.
  set_picture(640, 4, 3);
  ASSERT_TRUE(write_bitmap_file(state, "BGCG", 4096).ok());
  SKIP_UNLESS_PILLOW_RUNS();
  const PillowImage image = read_with_pillow(path.string());
  ASSERT_EQ(image.error, "");
  EXPECT_EQ(image.mode, "P");
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.pixels, picture);
  EXPECT_EQ(fs::file_size(path), 54u + 1024 + 640 * 4);
}

TEST_F(Emit, LeavesTheChunkAndItemBuffersAlone) {
  std::fill(state.chunk, state.chunk + CHUNK_SIZE, 0xA5);
  std::fill(state.item, state.item + ITEM_SIZE, 0x5A);
  for (const bool mode : {false, true}) {
    state.truecolour_mode = mode;
    // Built anew in each round, because the true-colour round consumes the indices.
    set_picture(512, 303, 5);
    ASSERT_TRUE(write_bitmap_file(state, "CHARCG", 7).ok());
  }
  EXPECT_TRUE(std::all_of(state.chunk, state.chunk + CHUNK_SIZE, [](auto b) { return b == 0xA5; }));
  EXPECT_TRUE(std::all_of(state.item, state.item + ITEM_SIZE, [](auto b) { return b == 0x5A; }));
}

// Failures: the message that belongs to the path taken, with the full path.

class CannotCreate : public OutputTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CannotCreate, NamesTheWriterAndTheFullPath) {
  const bool mode = GetParam();
  // The empty last component leaves a separator at the end, which is needed because the file name
  // is appended to output_dir directly. The test does not create the directory.
  state.output_dir = (dir / "missing" / "").string();
  state.truecolour_mode = mode;
  set_picture(640, 2);
  const Result<void> outcome = write_bitmap_file(state, "BGCG", 4096 + 1);
  ASSERT_FALSE(outcome.ok());
  // Width 640 takes the true-colour path when the mode is on, so the two parameters reach
  // different writers and must give different codes.
  EXPECT_EQ(outcome.error().code,
            mode ? ErrorCode::TrueColourNotCreated : ErrorCode::BitmapNotCreated);
  EXPECT_EQ(outcome.error().subject, state.output_dir + "BGCG001.BMP");
}

INSTANTIATE_TEST_SUITE_P(Modes, CannotCreate, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "TrueColour" : "Palette"; });

}  // namespace
