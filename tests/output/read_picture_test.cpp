/*
 * Checks what read_picture gives back for PNG and BMP bytes: RGBA pixels with an empty error, or
 * an error with no pixels. Good pictures come from a Pillow script and from the program's own
 * writers. The limit tests build PNGs chunk by chunk in crafted_png, then overwrite a size or
 * length field to make the header lie about what follows. Refusals are compared with named
 * messages where the reason matters, so that a picture turned away on other grounds still fails
 * the test.
 */
#include "output/read_picture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "harness/picture_check.h"
#include "output/palette_bmp.h"
#include "output/png.h"
#include "output_fixture.h"
#include "support/pillow_reader.h"

namespace {

using ReadPictureTest = OutputTest;

// Pillow writes one picture of each colour type and depth (tests/support/make_pictures.py) and
// a manifest of the red, green, blue and alpha values each holds; every one reads back as that.
TEST_F(ReadPictureTest, ReadsWhatPillowWroteAsRgba) {
  SKIP_UNLESS_PILLOW_RUNS();
  // The interpreter, script and output folder are each quoted, because a path with a space would
  // otherwise split into two arguments.
  const std::string command = std::string("\"") + PAK2BMP_PYTHON +
                              "\" \"" PAK2BMP_SOURCE_DIR "/tests/support/make_pictures.py\" \"" +
                              dir.string() + "\"";
  // Everything below reads what the script left in dir, so a failed run has to end the test here.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const Bytes manifest_text = read_file(dir / "manifest.json");
  // With exceptions turned off, text that does not parse gives a discarded value; that is no
  // array, so the next line reports it as an ordinary failure.
  const auto manifest = nlohmann::json::parse(manifest_text, nullptr, false);
  ASSERT_TRUE(manifest.is_array()) << "manifest.json is not a JSON list";
  std::set<std::string> kinds;
  for (const auto& entry : manifest) {
    const std::string file = entry.at("file").get<std::string>();
    kinds.insert(file);
    const Bytes bytes = read_file(dir / file);
    const ReadPicture picture = read_picture(bytes.data(), bytes.size());
    EXPECT_EQ(picture.error, "") << file;
    EXPECT_EQ(picture.width, entry.at("width").get<int>()) << file;
    EXPECT_EQ(picture.height, entry.at("height").get<int>()) << file;
    EXPECT_EQ(picture.rgba, entry.at("rgba").get<Bytes>()) << file;
  }
  // The loop passes if the manifest is empty or lacks a kind. Comparing the names seen with the
  // full list makes such a gap fail.
  EXPECT_EQ(kinds,
            (std::set<std::string>{"palette8.png", "palette4.png", "palette8.bmp",
                                   "palette_transparent.png", "rgb.png", "rgb.bmp", "rgba.png",
                                   "grey.png", "grey_alpha.png", "grey16.png", "bilevel.png"}));
}

struct RefusalCase {
  const char* name;
  Bytes bytes;
  bool not_a_picture;  // refused before decoding, with NOT_A_PICTURE
};

// A 64 x 8 palette picture with index 7 in every pixel, made by the program's own writer. The
// state only points at the pixels, so the vector has to outlive the write.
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
  // The cuts count from the PNG layout: 8 signature bytes and 25 for the IHDR chunk make 33. Seven
  // bytes are one short of a signature, so that case is no picture, while all eight make it a PNG
  // that fails later with another error.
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
    const ReadPicture picture = read_picture(c.bytes.data(), c.bytes.size());
    EXPECT_NE(picture.error, "") << c.name;
    if (c.not_a_picture) {
      EXPECT_EQ(picture.error, NOT_A_PICTURE) << c.name;
    } else {
      EXPECT_NE(picture.error, NOT_A_PICTURE) << c.name;
    }
    EXPECT_TRUE(picture.rgba.empty()) << c.name;
  }
  // The uncut bytes must read well, or the cut cases above could be failing for a reason unrelated
  // to the cut.
  const ReadPicture whole = read_picture(png.data(), png.size());
  EXPECT_EQ(whole.error, "");
  EXPECT_EQ(whole.rgba.size(), 64u * 8 * 4);
}

TEST(ReadPictureRefusal, AHugePictureIsRefusedBeforeItIsDecoded) {
  // The header claims 5,000 x 5,000 pixels (100 MB of RGBA); the data behind it is small.
  Bytes png = our_png();
  const std::uint8_t huge[8] = {0, 0, 0x13, 0x88, 0, 0, 0x13, 0x88};
  // Offset 16 follows the signature (8), the chunk's length (4) and its type (4). The chunk's CRC
  // is not worked out again, so the expected message also shows that the size is reported despite
  // the mismatch.
  std::copy(huge, huge + 8, png.begin() + 16);  // IHDR's width and height
  const ReadPicture picture = read_picture(png.data(), png.size());
  EXPECT_EQ(picture.error, "too large: 5000 x 5000");
  EXPECT_TRUE(picture.rgba.empty());
}

// Most significant byte first, as PNG stores its numbers: 5000 is 0x1388 and becomes 00 00 13 88.
void put_be32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A PNG of `width` x `height` pixels of one colour type and depth, whose zlib stream holds the
// rows the header implies (each its filter byte and zero pixels) and then `extra` zero bytes more.
Bytes crafted_png(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                  std::uint8_t colour_type, bool interlaced, std::size_t extra = 0) {
  // Samples per pixel, indexed by PNG colour type. Types 1 and 5 do not exist and hold 0; a type
  // above 6 would read past the array.
  const int channels[] = {1, 0, 3, 1, 2, 0, 4};
  // One filter byte, then the pixel bits rounded up to whole bytes: 7 grey pixels of 1 bit give 1
  // + (7 + 7) / 8 = 2. A width of 0 gives 0, as an empty pass has no filter bytes either.
  const auto row_bytes = [&](std::uint32_t w) {
    return w == 0 ? 0 : 1 + (std::size_t{w} * channels[colour_type] * depth + 7) / 8;
  };
  std::size_t raw = 0;
  if (!interlaced) {
    raw = row_bytes(width) * height;
  } else {
    // Adam7: the first column and row of each pass, and its steps.
    const std::uint32_t x0[] = {0, 4, 0, 2, 0, 1, 0}, dx[] = {8, 8, 4, 4, 2, 2, 1};
    const std::uint32_t y0[] = {0, 0, 4, 0, 2, 0, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
    for (int p = 0; p < 7; ++p) {
      // Counts the columns that fall in this pass, rounding up: width 7 in the fourth pass (start
      // 2, step 4) gives (7 - 2 + 3) / 4 = 2, columns 2 and 6. The comparison comes first because
      // the unsigned subtraction would wrap for a picture narrower than the pass's start.
      const std::uint32_t w = width > x0[p] ? (width - x0[p] + dx[p] - 1) / dx[p] : 0;
      const std::uint32_t h = height > y0[p] ? (height - y0[p] + dy[p] - 1) / dy[p] : 0;
      if (w != 0 && h != 0) raw += row_bytes(w) * h;
    }
  }
  // Zeros serve for both parts of a row, since filter type 0 means the row is stored unfiltered.
  const Bytes pixels(raw + extra, 0);
  uLongf packed_size = compressBound(static_cast<uLong>(pixels.size()));
  Bytes packed(packed_size);
  EXPECT_EQ(
      compress2(packed.data(), &packed_size, pixels.data(), static_cast<uLong>(pixels.size()), 9),
      Z_OK);
  // compress2 replaced the upper bound in packed_size with the length it really wrote; the unused
  // tail must not end up in IDAT.
  packed.resize(packed_size);

  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Appends length, type, data and CRC, 12 bytes more than the data. The CRC covers type and data
  // but not the length, hence its start at offset 4.
  const auto chunk = [&](const char* type, const Bytes& data) {
    Bytes c(4 + 4 + data.size() + 4);
    put_be32(c.data(), static_cast<std::uint32_t>(data.size()));
    std::copy(type, type + 4, c.begin() + 4);
    std::copy(data.begin(), data.end(), c.begin() + 8);
    put_be32(c.data() + 8 + data.size(), static_cast<std::uint32_t>(crc32(
                                             0, c.data() + 4, static_cast<uInt>(4 + data.size()))));
    png.insert(png.end(), c.begin(), c.end());
  };
  // Bytes 10 and 11, the compression and filter methods, stay 0, the one value PNG defines for
  // each.
  Bytes header(13);
  put_be32(header.data(), width);
  put_be32(header.data() + 4, height);
  header[8] = depth;
  header[9] = colour_type;
  header[12] = interlaced ? 1 : 0;
  chunk("IHDR", header);
  // A palette picture needs its PLTE chunk before IDAT.
  if (colour_type == 3) chunk("PLTE", Bytes(3 * 256, 9));
  chunk("IDAT", packed);
  chunk("IEND", {});
  return png;
}

TEST(ReadPictureLimits, APictureOfMorePixelsThanAnArchiveHoldsIsRefusedBeforeDecoding) {
  // 3,999 x 4,000 pixels of 16-bit RGBA: 128 MB of pixels behind a header and 124 KB of zlib.
  Bytes huge = crafted_png(64, 8, 16, 6, false);
  // Width and height differ by one so that a reader that swapped them would fail the checks below.
  put_be32(huge.data() + 16, 3999);
  put_be32(huge.data() + 20, 4000);
  const ReadPicture picture = read_picture(huge.data(), huge.size());
  EXPECT_TRUE(picture.too_many_pixels);
  EXPECT_EQ(picture.width, 3999);
  EXPECT_EQ(picture.height, 4000);
  EXPECT_NE(picture.error, "");
  EXPECT_TRUE(picture.rgba.empty());

  struct Case {
    std::uint32_t width, height;
    bool refused;
  };
  // The limit itself is still read and one pixel more is refused. The other two sizes lie close on
  // either side of it: 394 x 395 is 155,630 pixels and 395 x 395 is 156,025.
  for (const Case& c : {Case{MAX_READ_PIXELS, 1, false}, Case{MAX_READ_PIXELS + 1, 1, true},
                        Case{395, 395, true}, Case{394, 395, false}}) {
    const Bytes png = crafted_png(c.width, c.height, 8, 0, false);
    const ReadPicture read = read_picture(png.data(), png.size());
    EXPECT_EQ(read.too_many_pixels, c.refused) << c.width << " x " << c.height;
    EXPECT_EQ(read.error.empty(), !c.refused) << c.width << " x " << c.height << ": " << read.error;
  }
}

TEST(ReadPictureLimits, APngWhosePixelsGoOnPastItsSizeIsRefused) {
  struct Case {
    const char* name;
    std::uint8_t depth, colour_type;
    bool interlaced;
  };
  for (const Case& c : {Case{"grey 1-bit", 1, 0, false}, Case{"palette", 8, 3, false},
                        Case{"RGBA 16-bit", 16, 6, false}, Case{"RGB interlaced", 8, 2, true},
                        Case{"grey 2-bit interlaced", 2, 0, true}}) {
    // Width 1 leaves the interlaced passes that start at a later column empty, 7 ends rows of
    // 1-bit and 2-bit pixels inside a byte, and 640 fills whole bytes at each depth.
    for (const std::uint32_t width : {1u, 7u, 640u}) {
      const std::uint32_t height = 48;
      const Bytes exact = crafted_png(width, height, c.depth, c.colour_type, c.interlaced);
      const ReadPicture whole = read_picture(exact.data(), exact.size());
      EXPECT_EQ(whole.error, "") << c.name << ", " << width;
      EXPECT_EQ(whole.rgba.size(), std::size_t{4} * width * height) << c.name << ", " << width;

      // Differs from the accepted picture by a single byte after the last row, so that byte alone
      // must cause the refusal.
      const Bytes longer = crafted_png(width, height, c.depth, c.colour_type, c.interlaced, 1);
      EXPECT_EQ(read_picture(longer.data(), longer.size()).error, PNG_PIXELS_TOO_LONG)
          << c.name << ", " << width;
    }
  }
  // A correct 640 x 48 picture, then 8 MiB of zeros in the same stream (8 KB of zlib).
  const Bytes bomb = crafted_png(640, 48, 8, 2, false, std::size_t{8} << 20);
  // Keeps the case meaningful: a small file that would unpack to over 8 MiB.
  ASSERT_LT(bomb.size(), 16u * 1024);
  const ReadPicture picture = read_picture(bomb.data(), bomb.size());
  EXPECT_EQ(picture.error, PNG_PIXELS_TOO_LONG);
  EXPECT_TRUE(picture.rgba.empty());
}

TEST(ReadPictureLimits, APngChunkLongerThanTheFileIsRefused) {
  // IDAT claims 2 GB, which stb_image would make room for before it found the file too short.
  Bytes png = crafted_png(64, 8, 8, 0, false);
  // Signature, then IHDR's 13 data bytes with 12 around them. Grey has no PLTE, so IDAT comes
  // next, which the assertion confirms before its length is overwritten.
  const std::size_t idat = 8 + 25;
  ASSERT_EQ(std::string(png.begin() + idat + 4, png.begin() + idat + 8), "IDAT");
  put_be32(png.data() + idat, 0x7FFFFFF0);
  EXPECT_EQ(read_picture(png.data(), png.size()).error, PICTURE_CUT_SHORT);
  // ... also when the file ends a byte after the chunk's type.
  EXPECT_EQ(read_picture(png.data(), idat + 9).error, PICTURE_CUT_SHORT);
}

TEST(ReadPictureLimits, ABmpCutShortIsRefused) {
  std::vector<std::uint8_t> indices(64 * 8);
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i);
  RunState state;
  state.pixels = indices.data();
  state.width = 64;
  state.height = 8;
  std::fill(std::begin(state.palette), std::end(state.palette), 0x21);
  Bytes bmp;
  ByteSink sink = memory_sink(bmp);
  write_palette_bmp(state, sink);
  ASSERT_EQ(read_picture(bmp.data(), bmp.size()).error, "");
  // Cut in its pixels, in its palette, and in its header (which then claims 8,388,776 rows).
  Bytes header_cut(bmp.begin(), bmp.begin() + 34);
  // Offset 22 is the BMP height, stored low byte first. Written high byte first, 0xA8008000 leaves
  // the bytes A8 00 80 00, which read back as 0x008000A8, or 8,388,776.
  put_be32(header_cut.data() + 22, 0xA8008000);
  const ReadPicture cut = read_picture(header_cut.data(), header_cut.size());
  EXPECT_EQ(cut.error, PICTURE_CUT_SHORT);
  // Offset 10 holds where the pixels start, so that size keeps just one pixel byte; 30 ends inside
  // the 54 bytes of the two headers.
  for (const std::size_t size :
       std::vector<std::size_t>{bmp.size() - 1, bmp.size() / 3, le32_at(bmp, 10) + 1, 30}) {
    const ReadPicture picture = read_picture(bmp.data(), size);
    EXPECT_EQ(picture.error, PICTURE_CUT_SHORT) << size;
    EXPECT_TRUE(picture.rgba.empty());
  }
}

// The picture fuzz target's check, on the cases it once failed (fuzz/regressions/picture) and on
// pictures it must take.
TEST(ReadPictureFuzzCheck, HoldsOnTheKeptCasesAndOnGoodPictures) {
  const fs::path dir = fs::path(PAK2BMP_SOURCE_DIR) / "fuzz" / "regressions" / "picture";
  std::size_t kept = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    const Bytes bytes = read_file(e.path());
    EXPECT_EQ(check_picture(bytes.data(), bytes.size()), "") << e.path();
    ++kept;
  }
  // An empty folder would pass the loop without checking anything.
  EXPECT_GT(kept, 0u);
  for (const Bytes& good :
       {our_png(), crafted_png(7, 48, 1, 0, true), crafted_png(3, 5, 16, 6, true)}) {
    EXPECT_EQ(check_picture(good.data(), good.size()), "");
    // Asked separately, so that a refusal of a good picture fails here whatever check_picture says
    // of it.
    EXPECT_EQ(read_picture(good.data(), good.size()).error, "");
  }
}

}  // namespace
