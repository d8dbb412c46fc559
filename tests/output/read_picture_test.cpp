#include "output/read_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "output/png.h"
#include "output_fixture.h"
#include "support/pillow_reader.h"
#include "texts/error_texts.h"

namespace {

using ReadPictureTest = OutputTest;

// Pillow writes one picture of each colour type and depth (tests/support/make_pictures.py) and
// a manifest of the red, green, blue and alpha values each holds; every one reads back as that.
TEST_F(ReadPictureTest, ReadsWhatPillowWroteAsRgba) {
  SKIP_UNLESS_PILLOW_RUNS();
  const std::string command = std::string("\"") + PAK2BMP_PYTHON +
                              "\" \"" PAK2BMP_SOURCE_DIR "/tests/support/make_pictures.py\" \"" +
                              dir.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const Bytes manifest_text = read_file(dir / "manifest.json");
  const auto manifest = nlohmann::json::parse(manifest_text, nullptr, false);
  ASSERT_TRUE(manifest.is_array()) << "manifest.json is not a JSON list";
  std::set<std::string> kinds;
  for (const auto& entry : manifest) {
    const std::string file = entry.at("file").get<std::string>();
    kinds.insert(file);
    const Bytes bytes = read_file(dir / file);
    const Result<ReadPicture> picture = read_picture(bytes.data(), bytes.size());
    ASSERT_TRUE(picture) << file;
    EXPECT_EQ(picture->width, entry.at("width").get<int>()) << file;
    EXPECT_EQ(picture->height, entry.at("height").get<int>()) << file;
    EXPECT_EQ(picture->rgba, entry.at("rgba").get<Bytes>()) << file;
  }
  EXPECT_EQ(kinds,
            (std::set<std::string>{"palette8.png", "palette4.png", "palette8.bmp",
                                   "palette_transparent.png", "rgb.png", "rgb.bmp", "rgba.png",
                                   "grey.png", "grey_alpha.png", "grey16.png", "bilevel.png"}));
}

struct RefusalCase {
  const char* name;
  Bytes bytes;
  bool not_a_picture;  // refused before decoding, with NotAPicture
};

Bytes our_png() {
  std::vector<std::uint8_t> pixels(64 * 8, 7);
  RunState state;
  state.pixels = pixels.data();
  state.width = 64;
  state.height = 8;
  Bytes bytes;
  ByteSink sink = memory_sink(bytes);
  EXPECT_EQ(write_palette_png(state, sink), PngWrite::Written);
  return bytes;
}

TEST(ReadPictureRefusal, SaysWhyAndGivesNoPixels) {
  const Bytes png = our_png();
  const std::vector<RefusalCase> cases = {
      {"empty", {}, true},
      {"gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, true},
      {"one B", {'B'}, true},
      {"PNG signature cut short", Bytes(png.begin(), png.begin() + 7), true},
      {"PNG signature only", Bytes(png.begin(), png.begin() + 8), false},
      {"PNG cut in IDAT", Bytes(png.begin(), png.begin() + 33 + 768 + 20), false},
      {"PNG without IEND and half its IDAT", Bytes(png.begin(), png.end() - 20), false},
      {"BMP header only", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0}, false},
  };
  for (const RefusalCase& c : cases) {
    const Result<ReadPicture> picture = read_picture(c.bytes.data(), c.bytes.size());
    ASSERT_FALSE(picture) << c.name;
    if (c.not_a_picture) {
      EXPECT_EQ(picture.error().code, ErrorCode::NotAPicture) << c.name;
    } else {
      EXPECT_EQ(picture.error().code, ErrorCode::PictureFileUnreadable) << c.name;
      EXPECT_FALSE(picture.error().detail.reason.empty()) << c.name;
    }
  }
  const Result<ReadPicture> whole = read_picture(png.data(), png.size());
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->rgba.size(), 64u * 8 * 4);
}

TEST(ReadPictureRefusal, AHugePictureIsRefusedBeforeItIsDecoded) {
  // The header claims 5,000 x 5,000 pixels (100 MB of RGBA); the data behind it is small.
  Bytes png = our_png();
  const std::uint8_t huge[8] = {0, 0, 0x13, 0x88, 0, 0, 0x13, 0x88};
  std::copy(huge, huge + 8, png.begin() + 16);  // IHDR's width and height
  const Result<ReadPicture> picture = read_picture(png.data(), png.size());
  ASSERT_FALSE(picture);
  EXPECT_EQ(error_text({picture.error().code, "x.png", picture.error().detail}),
            "pak2bmp: cannot read 'x.png': too large: 5000 x 5000\n");
}

}  // namespace
