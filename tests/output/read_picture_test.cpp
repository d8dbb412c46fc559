/*
 * Checks which bytes read_picture turns into RGBA pixels, and which error code and detail it gives
 * for the rest. The inputs come from Pillow, from the program's own PNG and BMP writers, and from
 * small builders that assemble files field by field. The builders compute lengths and CRCs
 * themselves, so a case can break one thing and leave the rest consistent. Most cases pass through
 * `refusal`, which reduces a read to its error code or to none. Several tests first read the whole
 * file successfully, so that a later refusal can be put down to the change made to it.
 */
#include "output/read_picture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "harness/picture_check.h"
#include "output/palette_bmp.h"
#include "output/png.h"
#include "output_fixture.h"
#include "support/pillow_reader.h"

namespace {

using ReadPictureTest = OutputTest;

// The code the reader refuses the bytes with, or none.
std::optional<ErrorCode> refusal(const std::uint8_t* data, std::size_t size) {
  // std::nullopt means the picture was accepted, so tests compare against it to say that a file
  // must be read.
  const Result<ReadPicture> read = read_picture(data, size);
  if (read) return std::nullopt;
  return read.error().code;
}
std::optional<ErrorCode> refusal(const Bytes& bytes) { return refusal(bytes.data(), bytes.size()); }

// Pillow writes one picture of each colour type and depth (tests/support/make_pictures.py) and
// a manifest of the red, green, blue and alpha values each holds; every one reads back as that.
TEST_F(ReadPictureTest, ReadsWhatPillowWroteAsRgba) {
  SKIP_UNLESS_PILLOW_RUNS();
  // Each path is quoted on its own so that spaces in the interpreter's, the source's or the
  // temporary directory's path survive the shell.
  const std::string command = std::string("\"") + PAK2BMP_PYTHON +
                              "\" \"" PAK2BMP_SOURCE_DIR "/tests/support/make_pictures.py\" \"" +
                              dir.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const Bytes manifest_text = read_file(dir / "manifest.json");
  // With exceptions turned off, malformed JSON gives a discarded value, which is not an array; the
  // assertion below then reports it instead of an exception ending the test.
  const auto manifest = nlohmann::json::parse(manifest_text, nullptr, false);
  ASSERT_TRUE(manifest.is_array()) << "manifest.json is not a JSON list";
  std::set<std::string> kinds;
  for (const auto& entry : manifest) {
    const std::string file = entry.at("file").get<std::string>();
    kinds.insert(file);
    const Bytes bytes = read_file(dir / file);
    const Result<ReadPicture> read = read_picture(bytes.data(), bytes.size());
    ASSERT_TRUE(read.ok()) << file;
    const ReadPicture& picture = *read;
    EXPECT_EQ(picture.width, entry.at("width").get<int>()) << file;
    EXPECT_EQ(picture.height, entry.at("height").get<int>()) << file;
    EXPECT_EQ(picture.rgba, entry.at("rgba").get<Bytes>()) << file;
  }
  // Without this check a manifest that is empty or lacks a kind would pass, as the loop above
  // looks only at what is listed.
  EXPECT_EQ(kinds,
            (std::set<std::string>{"palette8.png", "palette4.png", "palette8.bmp",
                                   "palette_transparent.png", "rgb.png", "rgb.bmp", "rgba.png",
                                   "grey.png", "grey_alpha.png", "grey16.png", "bilevel.png"}));
}

// One input and how it must be refused. When `not_a_picture` is false, the code may be any other
// than PictureNotPngOrBmp.
struct RefusalCase {
  const char* name;
  Bytes bytes;
  bool not_a_picture;  // refused before decoding, with PictureNotPngOrBmp
};

// A sound 64 x 8 palette PNG made by the program's own writer. The signature takes 8 bytes, IHDR
// 25 and PLTE 12 + 768, so IDAT starts at byte 813; the tests that cut or patch this file count on
// that layout. `state` only borrows `pixels`, so both stay local and just the finished bytes
// leave.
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
  // The signature decides between the two kinds of refusal: 7 of its 8 bytes are no picture, all 8
  // are a PNG that goes wrong later. The cut at 33 + 768 + 20 = 821 falls right after IDAT's
  // length and type. Dropping the last 20 bytes removes IEND (12), IDAT's CRC (4) and the last 4
  // bytes of its data.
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
    const std::optional<ErrorCode> code = refusal(c.bytes);
    // Needed beside the check in the else branch below, which an accepted file (no code at all)
    // would also pass.
    EXPECT_NE(code, std::nullopt) << c.name;
    if (c.not_a_picture) {
      EXPECT_EQ(code, ErrorCode::PictureNotPngOrBmp) << c.name;
    } else {
      EXPECT_NE(code, ErrorCode::PictureNotPngOrBmp) << c.name;
    }
  }
  // The uncut file reads, so the PNG cases above fail because of their cuts and not because of the
  // picture.
  const Result<ReadPicture> whole = read_picture(png.data(), png.size());
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole->rgba.size(), 64u * 8 * 4);
}

TEST(ReadPictureRefusal, AHugePictureIsRefusedBeforeItIsDecoded) {
  // The header claims 5,000 x 5,000 pixels (100 MB of RGBA); the data behind it is small.
  Bytes png = our_png();
  // 0x1388 is 5,000, big-endian as PNG stores it. The fields start at byte 16, after the signature
  // (8) and the chunk's length and type (4 each). IHDR's CRC is not brought up to date, so the
  // test also needs the size to be judged before the CRC.
  const std::uint8_t huge[8] = {0, 0, 0x13, 0x88, 0, 0, 0x13, 0x88};
  std::copy(huge, huge + 8, png.begin() + 16);  // IHDR's width and height
  const Result<ReadPicture> read = read_picture(png.data(), png.size());
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().code, ErrorCode::PictureHeaderTooLarge);
  EXPECT_EQ(read.error().detail.width, 5000);
  EXPECT_EQ(read.error().detail.height, 5000);
}

// Writes the most significant byte first, at shifts 24, 16, 8 and 0. The caller must have four
// bytes at `p`.
void put_be32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A PNG of `width` x `height` pixels of one colour type and depth, whose zlib stream holds the
// rows the header implies (each its filter byte and zero pixels) and then `extra` zero bytes more.
Bytes crafted_png(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                  std::uint8_t colour_type, bool interlaced, std::size_t extra = 0) {
  // Samples per pixel, indexed by PNG colour type: grey 1, RGB 3, palette 1, grey with alpha 2,
  // RGBA 4. Types 1 and 5 do not exist and hold 0; a type above 6 would read past the array.
  const int channels[] = {1, 0, 3, 1, 2, 0, 4};
  // One filter byte, then the row's bits rounded up to whole bytes: 7 pixels of 1-bit grey give 1
  // + (7 + 7) / 8 = 2 bytes.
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
      // Rounds up, and gives 0 when the picture ends before the pass's first column. For the
      // second pass (x0 4, dx 8), width 7 gives (7 - 4 + 7) / 8 = 1 column and width 1 gives none.
      const std::uint32_t w = width > x0[p] ? (width - x0[p] + dx[p] - 1) / dx[p] : 0;
      const std::uint32_t h = height > y0[p] ? (height - y0[p] + dy[p] - 1) / dy[p] : 0;
      // A pass without columns or rows is absent from the stream altogether, so it must not add
      // filter bytes either.
      if (w != 0 && h != 0) raw += row_bytes(w) * h;
    }
  }
  const Bytes pixels(raw + extra, 0);
  // compressBound gives the worst case, which compress2 needs as room; it then overwrites
  // packed_size with the real length, and the resize below drops the unused tail.
  uLongf packed_size = compressBound(static_cast<uLong>(pixels.size()));
  Bytes packed(packed_size);
  EXPECT_EQ(
      compress2(packed.data(), &packed_size, pixels.data(), static_cast<uLong>(pixels.size()), 9),
      Z_OK);
  packed.resize(packed_size);

  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Appends a chunk to `png`: length, type, data, CRC. The length counts the data alone, while the
  // CRC covers type and data, hence its start at byte 4 and its 4 + data.size() bytes.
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
  // A palette picture needs its PLTE before IDAT. With all 256 entries present no 8-bit index can
  // lie past the palette, so these files never fail for that reason.
  if (colour_type == 3) chunk("PLTE", Bytes(3 * 256, 9));
  chunk("IDAT", packed);
  chunk("IEND", {});
  return png;
}

TEST(ReadPictureLimits, APictureOfMorePixelsThanAnArchiveHoldsIsRefusedBeforeDecoding) {
  // 3,999 x 4,000 pixels of 16-bit RGBA: 128 MB of pixels behind a header and 124 KB of zlib.
  Bytes huge = crafted_png(64, 8, 16, 6, false);
  // Only IHDR's width and height are overwritten. The stream behind them still belongs to a 64 x 8
  // picture and the CRC is stale, so the expected code shows that the size is looked at first.
  put_be32(huge.data() + 16, 3999);
  put_be32(huge.data() + 20, 4000);
  const Result<ReadPicture> picture = read_picture(huge.data(), huge.size());
  ASSERT_FALSE(picture.ok());
  EXPECT_EQ(picture.error().code, ErrorCode::PictureHeaderTooLarge);
  EXPECT_EQ(picture.error().detail.width, 3999);
  EXPECT_EQ(picture.error().detail.height, 4000);

  struct Case {
    std::uint32_t width, height;
    bool refused;
  };
  // The limit is on the product and not on either side: one row of exactly MAX_READ_PIXELS is read
  // and one pixel more is refused. The near-square pair brackets the same limit, with 394 x 395 =
  // 155,630 read and 395 x 395 = 156,025 refused.
  for (const Case& c : {Case{MAX_READ_PIXELS, 1, false}, Case{MAX_READ_PIXELS + 1, 1, true},
                        Case{395, 395, true}, Case{394, 395, false}}) {
    const Bytes png = crafted_png(c.width, c.height, 8, 0, false);
    const std::optional<ErrorCode> code = refusal(png);
    EXPECT_EQ(code, c.refused ? std::optional(ErrorCode::PictureHeaderTooLarge) : std::nullopt)
        << c.width << " x " << c.height;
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
    // Width 1 leaves some Adam7 passes empty, 7 leaves spare bits in the last byte of the
    // low-depth rows, and 640 gives long rows.
    for (const std::uint32_t width : {1u, 7u, 640u}) {
      const std::uint32_t height = 48;
      // The exact stream must read first: it shows that the row sizes computed here agree with the
      // reader's. The single extra byte further down then tests the limit to the byte, inside a
      // stream whose checksum and chunk CRC are right.
      const Bytes exact = crafted_png(width, height, c.depth, c.colour_type, c.interlaced);
      const Result<ReadPicture> whole = read_picture(exact.data(), exact.size());
      ASSERT_TRUE(whole.ok()) << c.name << ", " << width;
      EXPECT_EQ(whole->rgba.size(), std::size_t{4} * width * height) << c.name << ", " << width;

      const Bytes longer = crafted_png(width, height, c.depth, c.colour_type, c.interlaced, 1);
      EXPECT_EQ(refusal(longer), ErrorCode::PicturePixelsTooLong) << c.name << ", " << width;
    }
  }
  // A correct 640 x 48 picture, then 8 MiB of zeros in the same stream (8 KB of zlib).
  const Bytes bomb = crafted_png(640, 48, 8, 2, false, std::size_t{8} << 20);
  // Makes sure the case is what it sets out to be: a file under 16 KiB that inflates to over 8
  // MiB, where the header implies only 48 x (1 + 1,920) = 92,208 bytes.
  ASSERT_LT(bomb.size(), 16u * 1024);
  EXPECT_EQ(refusal(bomb), ErrorCode::PicturePixelsTooLong);
}

TEST(ReadPictureLimits, APngChunkLongerThanTheFileIsRefused) {
  // IDAT claims 2 GB, which stb_image would make room for before it found the file too short.
  Bytes png = crafted_png(64, 8, 8, 0, false);
  // The signature (8) and IHDR (4 + 4 + 13 + 4 = 25) come first, and a grey picture has no PLTE.
  // The assertion below stops the test if the layout changes, before the wrong bytes are patched.
  const std::size_t idat = 8 + 25;
  ASSERT_EQ(std::string(png.begin() + idat + 4, png.begin() + idat + 8), "IDAT");
  // Still below 2^31, so it is a length PNG allows; what is wrong is that the file does not hold
  // that many bytes.
  put_be32(png.data() + idat, 0x7FFFFFF0);
  EXPECT_EQ(refusal(png), ErrorCode::PictureCutShort);
  // ... also when the file ends a byte after the chunk's type.
  EXPECT_EQ(refusal(png.data(), idat + 9), ErrorCode::PictureCutShort);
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
  ASSERT_EQ(refusal(bmp), std::nullopt);
  // Cut in its pixels, in its palette, and in its header (which then claims 8,388,776 rows).
  Bytes header_cut(bmp.begin(), bmp.begin() + 34);
  // The height at byte 22 is little-endian, but put_be32 writes the bytes A8 00 80 00 in that
  // order, which read back as 0x008000A8 = 8,388,776. The file must be found cut short without
  // relying on that height.
  put_be32(header_cut.data() + 22, 0xA8008000);
  EXPECT_EQ(refusal(header_cut), ErrorCode::PictureCutShort);
  // The value at byte 10 is where the pixels start, so that size keeps a single pixel byte. A size
  // of 30 ends the file just before the header's compression field.
  for (const std::size_t size :
       std::vector<std::size_t>{bmp.size() - 1, bmp.size() / 3, le32_at(bmp, 10) + 1, 30}) {
    EXPECT_EQ(refusal(bmp.data(), size), ErrorCode::PictureCutShort) << size;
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
  // An empty directory would make the loop above pass without checking anything.
  EXPECT_GT(kept, 0u);
  for (const Bytes& good :
       {our_png(), crafted_png(7, 48, 1, 0, true), crafted_png(3, 5, 16, 6, true)}) {
    // An empty message means the check holds. The reader must accept these files as well, or the
    // check would only have been tried on refusals.
    EXPECT_EQ(check_picture(good.data(), good.size()), "");
    EXPECT_EQ(refusal(good), std::nullopt);
  }
}

}  // namespace

// ---- Damaged files ----------------------------------------------------------------------------

namespace damaged {

using Chunk = std::pair<std::string, Bytes>;

// Writes the chunks exactly as listed, each with a correct length and CRC, and adds none of its
// own. Missing, misplaced or unknown chunks can thus be made without also breaking a checksum.
// Each type must be four characters long, as the layout gives it bytes 4 to 7.
Bytes png_file(const std::vector<Chunk>& chunks) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const auto& [type, data] : chunks) {
    Bytes c(4 + 4 + data.size() + 4);
    put_be32(c.data(), static_cast<std::uint32_t>(data.size()));
    std::copy(type.begin(), type.end(), c.begin() + 4);
    std::copy(data.begin(), data.end(), c.begin() + 8);
    put_be32(c.data() + 8 + data.size(), static_cast<std::uint32_t>(crc32(
                                             0, c.data() + 4, static_cast<uInt>(4 + data.size()))));
    png.insert(png.end(), c.begin(), c.end());
  }
  return png;
}

// Takes any values, including combinations PNG forbids, such as a 16-bit palette or colour type 5.
Chunk ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t type,
           bool interlaced = false) {
  Bytes h(13);
  put_be32(h.data(), width);
  put_be32(h.data() + 4, height);
  h[8] = depth;
  h[9] = type;
  h[12] = interlaced ? 1 : 0;
  return {"IHDR", h};
}

// `raw` must already hold a filter byte in front of each row. Empty input still gives a valid zlib
// stream, one that inflates to nothing.
Chunk idat(const Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(size);
  EXPECT_EQ(compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
  packed.resize(size);
  return {"IDAT", packed};
}

Chunk plte(std::size_t entries) { return {"PLTE", Bytes(3 * entries, 0x40)}; }
const Chunk IEND = {"IEND", {}};

// Picks whichever of left (a), up (b) and corner (c) is nearest to a + b - c, with ties going to
// a, then b. For 10, 20 and 12 the estimate is 18, at distances 8, 2 and 6, so the result is 20.
std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Rows of 8-bit indices, each filtered with filter (row number % 5): None, Sub, Up, Average and
// Paeth, as the PNG standard defines them.
Bytes filtered_rows(const std::vector<Bytes>& rows) {
  Bytes raw;
  // The row above the first counts as zeros. There must be at least one row, and all must be of
  // one length, since `above` is indexed by the current row's columns.
  Bytes above(rows[0].size(), 0);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Bytes& row = rows[r];
    const int filter = static_cast<int>(r % 5);
    raw.push_back(static_cast<std::uint8_t>(filter));
    for (std::size_t i = 0; i < row.size(); ++i) {
      const int left = i > 0 ? row[i - 1] : 0, up = above[i], corner = i > 0 ? above[i - 1] : 0;
      const int predicted = filter == 0   ? 0
                            : filter == 1 ? left
                            : filter == 2 ? up
                            : filter == 3 ? (left + up) / 2
                                          : paeth(left, up, corner);
      // The difference wraps modulo 256: a byte 3 predicted as 5 is stored as 254, and the
      // decoder's 254 + 5 wraps back to 3.
      raw.push_back(static_cast<std::uint8_t>(row[i] - predicted));
    }
    // Predictions are made from unfiltered bytes, which are what a decoder has rebuilt by then, so
    // the row itself is kept and not its filtered form.
    above = row;
  }
  return raw;
}

// A 12 x 10 palette picture of 8-bit indices below `entries`, one of them `bad` at (x, y).
Bytes palette_png(std::size_t entries, int x, int y, std::uint8_t bad) {
  std::vector<Bytes> rows(10, Bytes(12));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t i = 0; i < 12; ++i)
      rows[r][i] = static_cast<std::uint8_t>((r * 7 + i * 3) % entries);
  }
  // A negative x leaves the picture sound. The bad index goes in before filtering, so a reader can
  // find it only after undoing the filters; in row 7, for example, it is stored as a difference
  // from the row above.
  if (x >= 0) rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = bad;
  return png_file({ihdr(12, 10, 8, 3), plte(entries), idat(filtered_rows(rows)), IEND});
}

// A BMP of `width` x `height` (negative: rows top down) of `bits` a pixel, with `entries`
// palette entries, compression `compression`, and every pixel byte `fill`.
Bytes bmp_file(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t entries,
               std::uint32_t compression = 0, std::uint8_t fill = 0) {
  // Rows are padded to a multiple of 4 bytes: 9 pixels of 4 bits are 36 bits, and (36 + 31) / 32 *
  // 4 = 8 bytes. `width` must not be negative here; only the height carries a sign.
  const std::uint32_t row = (static_cast<std::uint32_t>(width) * bits + 31) / 32 * 4;
  const std::uint32_t rows = static_cast<std::uint32_t>(height < 0 ? -height : height);
  const std::uint32_t pixels_at = 14 + 40 + 4 * entries;
  // The whole file starts as `fill`. The header and palette are then written over it, and the
  // pixel rows with their padding keep it.
  Bytes bmp(pixels_at + row * rows, fill);
  const auto put16 = [&](std::size_t at, std::uint32_t v) {
    bmp[at] = static_cast<std::uint8_t>(v);
    bmp[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<std::uint32_t>(bmp.size()));
  put32(6, 0);
  put32(10, pixels_at);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  put16(26, 1);
  put16(28, bits);
  put32(30, compression);
  // Clears `fill` from the rest of the header and must run before the palette is written. The
  // colours-used field at byte 46 thus stays 0, and a short palette shows only in the pixel
  // offset: 20 entries put the pixels at 134, and (134 - 54) / 4 = 20.
  for (std::size_t at = 34; at < pixels_at; ++at) bmp[at] = 0;
  for (std::uint32_t i = 0; i < entries; ++i) put32(54 + 4 * i, 0x00102030 + i);
  return bmp;
}

// Works on a copy, so the caller's file stays whole, and does not update any CRC: changing a byte
// of a PNG chunk also makes its checksum wrong.
Bytes with_byte(Bytes bytes, std::size_t at, std::uint8_t value) {
  bytes[at] = value;
  return bytes;
}

// A broken file with the exact code and detail expected. For PicturePastPalette, `colours` is the
// index found and `limit` the number of palette entries. A detail left out must come back at its
// defaults, as the test compares it in every case.
struct Damage {
  const char* name;
  Bytes bytes;
  ErrorCode code;
  ErrorDetail detail = {};  // x, y, colours and limit, for PicturePastPalette
};

TEST(ReadPictureDamage, ADamagedFileIsNeverAPictureAndSaysWhatIsWrong) {
  const Bytes png = our_png();
  const Bytes grey = crafted_png(64, 8, 8, 0, false);
  Bytes grey_stream_short = grey;  // the header says 9 rows, the stream holds 8
  put_be32(grey_stream_short.data() + 20, 9);
  // The CRC at byte 29 is recomputed over the 17 bytes of type and header data from byte 12, so
  // that the missing row is the only thing wrong.
  put_be32(grey_stream_short.data() + 29,
           static_cast<std::uint32_t>(crc32(0, grey_stream_short.data() + 12, 17)));
  Bytes idat_bad_crc = grey;
  idat_bad_crc[idat_bad_crc.size() - 13] ^= 1;  // IDAT's CRC, before IEND
  Bytes idat_damaged = png_file({ihdr(64, 8, 8, 0), IEND});
  {
    Chunk stream = idat(Bytes(8 * 65, 0));
    // Changed before png_file computes the CRC, so the chunk itself checks out and the damage
    // shows only when the stream is inflated.
    stream.second[stream.second.size() / 2] ^= 0x55;
    idat_damaged = png_file({ihdr(64, 8, 8, 0), stream, IEND});
  }
  Bytes bad_filter_rows(3 * 5, 0);
  // Each row is a filter byte and 4 pixels, so byte 5 opens the second row. PNG defines filters 0
  // to 4.
  bad_filter_rows[5] = 5;  // the second row's filter
  // 8 x 8 of 2-bit indices, interlaced: Adam7's seven passes are of these widths and heights.
  Bytes interlaced_rows;
  const std::uint32_t pass_width[] = {1, 1, 2, 2, 4, 4, 8};
  const std::uint32_t pass_height[] = {1, 1, 1, 2, 2, 4, 4};
  for (int p = 0; p < 7; ++p) {
    for (std::uint32_t r = 0; r < pass_height[p]; ++r) {
      interlaced_rows.push_back(0);
      // Four 2-bit pixels fit in a byte and 0x55 is index 1 four times, so the rows stay within a
      // palette of 3 entries.
      for (std::uint32_t b = 0; b < (pass_width[p] * 2 + 7) / 8; ++b) {
        interlaced_rows.push_back(0x55);
      }
    }
  }
  Bytes interlaced_bad = interlaced_rows;
  // The first four passes take 2 + 2 + 2 + 4 = 10 bytes, so byte 10 is this row's filter and byte
  // 11 its pixels. 0x5D is 01 01 11 01 in bits; the third pixel of a pass that steps by 2 is at x
  // 4.
  interlaced_bad[11] = 0x5D;  // pass 5's first row (y 2, x 0, 2, 4, 6): its third pixel is 3

  const Bytes bmp8 = bmp_file(8, 4, 8, 256);
  // The two BMP palette cases pin down the scan order. Bottom-up, every pixel is bad and the first
  // one stored belongs to the last row, hence y 3. Top-down, 0x12 holds index 1, which is valid,
  // and then 2, hence x 1. QUUX is critical because its first letter is a capital; quUX further
  // down is ancillary.
  const std::vector<Damage> cases = {
      {"PNG cut to its header", Bytes(png.begin(), png.begin() + 33), ErrorCode::PictureCutShort},
      {"PNG without IEND", Bytes(png.begin(), png.end() - 12), ErrorCode::PictureCutShort},
      {"PNG of no pixels",
       png_file({ihdr(0, 8, 8, 0), idat({}), IEND}),
       ErrorCode::PictureNoPixels,
       {.width = 0, .height = 8}},
      {"PNG whose pixels end early", grey_stream_short, ErrorCode::PicturePixelsTooShort},
      {"PNG without IDAT", png_file({ihdr(64, 8, 8, 0), IEND}), ErrorCode::PicturePixelsTooShort},
      {"PNG whose pixels are damaged", idat_damaged, ErrorCode::PicturePixelsDamaged},
      {"PNG row of filter 5", png_file({ihdr(4, 3, 8, 0), idat(bad_filter_rows), IEND}),
       ErrorCode::PicturePixelsDamaged},
      {"PNG IDAT of a wrong CRC", idat_bad_crc, ErrorCode::PictureChunkDamaged},
      {"PNG IHDR of a wrong CRC", with_byte(png, 32, png[32] ^ 0x80),
       ErrorCode::PictureChunkDamaged},
      {"PNG of 16-bit palette", png_file({ihdr(4, 3, 16, 3), plte(4), idat(Bytes(3 * 9)), IEND}),
       ErrorCode::PictureHeaderDamaged},
      {"PNG of colour type 5", png_file({ihdr(4, 3, 8, 5), idat(Bytes(3 * 9)), IEND}),
       ErrorCode::PictureHeaderDamaged},
      {"PNG palette picture without PLTE", png_file({ihdr(4, 3, 8, 3), idat(Bytes(3 * 5)), IEND}),
       ErrorCode::PictureChunksMisplaced},
      {"PNG tRNS longer than PLTE",
       png_file({ihdr(4, 3, 8, 3), plte(2), {"tRNS", Bytes(3, 0)}, idat(Bytes(3 * 5)), IEND}),
       ErrorCode::PictureChunksMisplaced},
      {"PNG not starting with IHDR", png_file({plte(2), ihdr(4, 3, 8, 3), IEND}),
       ErrorCode::PictureChunksMisplaced},
      {"PNG of an unknown critical chunk",
       png_file({ihdr(4, 3, 8, 0), {"QUUX", {1, 2}}, idat(Bytes(3 * 5)), IEND}),
       ErrorCode::PictureUnknownChunk,
       {.value = "QUUX"}},
      {"PNG palette index past PLTE, rows of every filter",
       palette_png(16, 9, 7, 16),
       ErrorCode::PicturePastPalette,
       {.x = 9, .y = 7, .colours = 16, .limit = 16}},
      {"PNG palette index past PLTE in the first pixel",
       palette_png(200, 0, 0, 255),
       ErrorCode::PicturePastPalette,
       {.x = 0, .y = 0, .colours = 255, .limit = 200}},
      {"PNG 2-bit interlaced palette index past PLTE",
       png_file({ihdr(8, 8, 2, 3, true), plte(3), idat(interlaced_bad), IEND}),
       ErrorCode::PicturePastPalette,
       {.x = 4, .y = 2, .colours = 3, .limit = 3}},
      {"BMP compressed RLE8", bmp_file(8, 4, 8, 256, 1), ErrorCode::PictureRleBmp},
      {"BMP compressed RLE4", bmp_file(8, 4, 4, 16, 2), ErrorCode::PictureRleBmp},
      {"BMP holding a JPEG", bmp_file(8, 4, 24, 0, 4), ErrorCode::PictureCompressedBmp},
      {"BMP of no rows",
       bmp_file(8, 0, 24, 0),
       ErrorCode::PictureNoPixels,
       {.width = 8, .height = 0}},
      {"BMP of a header size no BMP has", with_byte(bmp8, 14, 20), ErrorCode::PictureHeaderDamaged},
      {"BMP of 2 planes", with_byte(bmp8, 26, 2), ErrorCode::PictureHeaderDamaged},
      {"BMP palette index past the palette, bottom up",
       bmp_file(8, 4, 8, 20, 0, 20),
       ErrorCode::PicturePastPalette,
       {.x = 0, .y = 3, .colours = 20, .limit = 20}},
      {"BMP palette index past the palette, top down",
       bmp_file(8, -4, 4, 2, 0, 0x12),
       ErrorCode::PicturePastPalette,
       {.x = 1, .y = 0, .colours = 2, .limit = 2}},
  };
  for (const Damage& c : cases) {
    const Result<ReadPicture> read = read_picture(c.bytes.data(), c.bytes.size());
    // Stops at the first accepted file, because the lines below read an error that would not be
    // there.
    ASSERT_FALSE(read.ok()) << c.name;
    EXPECT_EQ(read.error().code, c.code) << c.name << ": " << static_cast<int>(read.error().code);
    const ErrorDetail& d = read.error().detail;
    EXPECT_EQ(std::tie(d.x, d.y, d.colours, d.limit, d.width, d.height, d.value),
              std::tie(c.detail.x, c.detail.y, c.detail.colours, c.detail.limit, c.detail.width,
                       c.detail.height, c.detail.value))
        << c.name;
  }

  // The same files whole and sound are pictures: what the cases broke is all that is wrong.
  const std::vector<std::pair<const char*, Bytes>> sound = {
      {"PNG", png},
      {"palette PNG, rows of every filter", palette_png(16, -1, 0, 0)},
      {"2-bit interlaced palette PNG",
       png_file({ihdr(8, 8, 2, 3, true), plte(3), idat(interlaced_rows), IEND})},
      {"PNG with an unknown ancillary chunk",
       png_file({ihdr(4, 3, 8, 0), {"quUX", {1, 2}}, idat(Bytes(3 * 5)), IEND})},
      {"8-bit BMP", bmp8},
      {"8-bit BMP of 21 colours", bmp_file(8, 4, 8, 21, 0, 20)},
      {"4-bit top-down BMP of 2 colours", bmp_file(8, -4, 4, 2, 0, 0x11)},
      {"24-bit BMP", bmp_file(8, 4, 24, 0)},
  };
  for (const auto& [name, bytes] : sound) {
    EXPECT_EQ(refusal(bytes), std::nullopt) << name;
  }
  // An ancillary chunk's CRC is not checked (decoders pass over such chunks).
  Bytes ancillary = sound[3].second;
  // Skips the signature (8), IHDR (25), the chunk's length and type (8) and its 2 data bytes, and
  // so lands on the first byte of its CRC.
  ancillary[8 + 25 + 8 + 2] ^= 1;
  EXPECT_EQ(refusal(ancillary), std::nullopt);

  // Cut anywhere past their first bytes, both formats are refused as cut short.
  const Bytes bmp = bmp_file(9, 5, 4, 16, 0, 0x21);
  for (const Bytes* whole : {&png, &bmp, &sound[1].second}) {
    // Starts where the format can be told: after "BM" for the BMP and after the 8-byte signature
    // for the PNGs. Anything shorter would be refused as no picture at all.
    for (std::size_t size = whole == &bmp ? 2 : 8; size < whole->size(); ++size) {
      ASSERT_EQ(refusal(whole->data(), size), ErrorCode::PictureCutShort) << size;
    }
  }
}

}  // namespace damaged
