#include "output/png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <set>
#include <thread>

#include "output/palette_bmp.h"
#include "output/read_picture.h"
#include "output/truecolour.h"
#include "output_fixture.h"
#include "support/pillow_reader.h"

namespace {

constexpr std::uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG stores its numbers high byte first. Each byte that is shifted is widened to unsigned
// beforehand, because 0x80 or more shifted by 24 would reach the sign bit of an int. The caller
// must make sure that four bytes are there.
std::uint32_t be32_at(const Bytes& bytes, std::size_t offset) {
  return std::uint32_t{bytes[offset]} << 24 | std::uint32_t{bytes[offset + 1]} << 16 |
         std::uint32_t{bytes[offset + 2]} << 8 | bytes[offset + 3];
}

// One chunk without its length and CRC, which chunks_of has already dealt with.
struct Chunk {
  std::string type;
  Bytes data;
};

// The chunks after the signature, each one's CRC checked against zlib's crc32.
std::vector<Chunk> chunks_of(const Bytes& png) {
  std::vector<Chunk> chunks;
  EXPECT_TRUE(png.size() >= 8 && std::equal(SIGNATURE, SIGNATURE + 8, png.begin()));
  std::size_t at = 8;
  // A chunk has 12 bytes around its data: length, type and CRC, four each. Fewer than 12 left
  // cannot be a chunk.
  while (at + 12 <= png.size()) {
    const std::uint32_t length = be32_at(png, at);
    // A length that points past the end stops the walk before anything is read there, and the
    // check after the loop then reports the leftover bytes.
    if (at + 12 + length > png.size()) break;
    Chunk chunk{std::string(png.begin() + at + 4, png.begin() + at + 8),
                Bytes(png.begin() + at + 8, png.begin() + at + 8 + length)};
    // The CRC covers the type and the data but not the length field, hence the start at 4 and the
    // size of 4 + length.
    const uLong crc = crc32(0, png.data() + at + 4, 4 + length);
    EXPECT_EQ(be32_at(png, at + 8 + length), crc) << chunk.type << " chunk at " << at;
    chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size()) << "bytes after the last whole chunk";
  return chunks;
}

// What the chunks say, checked against the picture: IHDR, PLTE for a palette picture, IDAT
// chunks whose zlib stream inflates to exactly one filter type byte and the row per row, and
// IEND last. Returns the filter types of the rows.
std::vector<std::uint8_t> check_structure(const Bytes& png, std::int32_t width, std::int32_t height,
                                          std::uint8_t colour_type, const Bytes& plte) {
  const std::vector<Chunk> chunks = chunks_of(png);
  // IHDR, IDAT and IEND make three chunks at least. Returning here also keeps front() and
  // chunks[1] below within range.
  if (chunks.size() < 3) {
    ADD_FAILURE() << "only " << chunks.size() << " chunks";
    return {};
  }
  EXPECT_EQ(chunks.front().type, "IHDR");
  const Bytes& ihdr = chunks.front().data;
  EXPECT_EQ(ihdr.size(), 13u);
  if (ihdr.size() == 13) {
    EXPECT_EQ(be32_at(ihdr, 0), static_cast<std::uint32_t>(width));
    EXPECT_EQ(be32_at(ihdr, 4), static_cast<std::uint32_t>(height));
    // Bit depth 8 and the colour type, then compression method, filter method and interlacing,
    // which are all 0.
    EXPECT_EQ(Bytes(ihdr.begin() + 8, ihdr.end()), (Bytes{8, colour_type, 0, 0, 0}));
  }
  std::size_t next = 1;
  // An empty plte means that no palette is expected. A PLTE chunk would then stop the IDAT loop at
  // once and fail the checks after it.
  if (!plte.empty()) {
    EXPECT_EQ(chunks[1].type, "PLTE");
    EXPECT_EQ(chunks[1].data, plte);
    next = 2;
  }
  Bytes stream;
  for (; next < chunks.size() && chunks[next].type == "IDAT"; ++next) {
    // The size is checked just when another IDAT follows, since the last one may be shorter.
    if (next + 1 < chunks.size() && chunks[next + 1].type == "IDAT") {
      EXPECT_EQ(chunks[next].data.size(), 32u * 1024) << "an IDAT chunk before the last is full";
    }
    stream.insert(stream.end(), chunks[next].data.begin(), chunks[next].data.end());
  }
  // The loop leaves next at the first chunk that is not IDAT, and that must be the final one.
  EXPECT_EQ(next + 1, chunks.size()) << "IEND follows the IDAT chunks and ends the file";
  EXPECT_EQ(chunks.back().type, "IEND");
  EXPECT_TRUE(chunks.back().data.empty());

  // Colour type 2 stores three bytes a pixel, and a palette picture one index.
  const std::size_t row_bytes = static_cast<std::size_t>(width) * (colour_type == 2 ? 3 : 1);
  // A palette picture of 5 × 3 inflates to (1 + 5) × 3 = 18 bytes.
  const std::size_t expected = (1 + row_bytes) * static_cast<std::size_t>(height);
  Bytes rows(expected + 1);  // one byte more, to see a stream that is too long
  uLongf size = rows.size();
  EXPECT_EQ(uncompress(rows.data(), &size, stream.data(), stream.size()), Z_OK);
  EXPECT_EQ(size, expected);
  std::vector<std::uint8_t> types;
  // Picks the first byte of each whole row: for 5 × 3 those at 0, 6 and 12. A stream cut short
  // gives fewer types and no read past size.
  for (std::size_t at = 0; at + row_bytes < size; at += 1 + row_bytes) types.push_back(rows[at]);
  for (const std::uint8_t type : types) EXPECT_LE(type, 4);
  return types;
}

// Lays the palette out as PLTE holds it, red, green, blue for each entry with no fourth byte,
// unlike the BMP palette.
Bytes flat_plte(const std::vector<std::array<std::uint8_t, 3>>& palette) {
  Bytes out;
  for (const auto& entry : palette) out.insert(out.end(), entry.begin(), entry.end());
  return out;
}

// The same picture decoded by stb_image (read_picture): red, green, blue, alpha 255.
Bytes rgba_of(const Bytes& rgb) {
  Bytes out;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    out.insert(out.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
  }
  return out;
}

// The stream closes on return, so a reader started afterwards finds the complete file.
void save(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// With rgb set, the pixel buffer must already hold three bytes a pixel and state.width must be the
// output width. Without it, the buffer holds indices.
Bytes png_of(const RunState& state, PngSettings settings, bool rgb) {
  Bytes bytes;
  ByteSink sink = memory_sink(bytes);
  const PngWrite result =
      rgb ? write_rgb_png(state, sink, settings) : write_palette_png(state, sink, settings);
  EXPECT_EQ(result, PngWrite::Written);
  EXPECT_FALSE(sink.failed);
  return bytes;
}

// stb_image (read_picture) decodes the PNG to these red, green, blue values, alpha 255.
void expect_decodes_to(const Bytes& png, std::int32_t width, std::int32_t height,
                       const Bytes& rgb) {
  const Result<ReadPicture> read = read_picture(png.data(), png.size());
  // A fatal failure leaves this helper and not the test that called it, so the caller's later
  // checks still run. It also keeps *read from being used on an error.
  ASSERT_TRUE(read.ok()) << static_cast<int>(read.error().code);
  const ReadPicture& decoded = *read;
  EXPECT_EQ(decoded.width, width);
  EXPECT_EQ(decoded.height, height);
  EXPECT_EQ(decoded.rgba, rgba_of(rgb));
}

// Pillow opens the PNG as `mode` and sees the size, palette and pixels of the BMP; returns the
// pixels it sees in the PNG.
Bytes pillow_sees_the_bitmap(const fs::path& dir, const Bytes& bmp, const Bytes& png,
                             const std::string& mode) {
  // The two names are fixed, so a second call in one test replaces the files of the first.
  save(dir / "PICTURE.BMP", bmp);
  save(dir / "PICTURE.PNG", png);
  const PillowImage from_bmp = read_with_pillow((dir / "PICTURE.BMP").string());
  const PillowImage from_png = read_with_pillow((dir / "PICTURE.PNG").string(), "PNG");
  EXPECT_EQ(from_bmp.error, "");
  EXPECT_EQ(from_png.error, "");
  EXPECT_EQ(from_png.mode, mode);
  EXPECT_EQ(from_png.width, from_bmp.width);
  EXPECT_EQ(from_png.height, from_bmp.height);
  EXPECT_EQ(from_png.has_palette, mode == "P");
  EXPECT_EQ(from_png.palette, from_bmp.palette);
  EXPECT_EQ(from_png.pixels, from_bmp.pixels);
  // Equality with the BMP alone would miss a fault that both writers share, so the caller compares
  // these pixels with the source picture.
  return from_png.pixels;
}

struct PngCase {
  std::int32_t width;
  std::int32_t height;
  PngSettings settings;
};

// Gives names such as 321x3_level1_none. GoogleTest wants them unique within a suite, so two cases
// may not agree in size, level and filter.
std::string case_name(const PngCase& c) {
  return std::to_string(c.width) + "x" + std::to_string(c.height) + "_level" +
         std::to_string(c.settings.level) +
         (c.settings.filter == PngFilter::None ? "_none" : "_adaptive");
}

class PalettePng : public OutputTest, public ::testing::WithParamInterface<PngCase> {};

// The PNG holds the palette and the pixels of the BMP of the same picture.
TEST_P(PalettePng, HoldsTheBitmapsPaletteAndPixels) {
  const auto [width, height, settings] = GetParam();
  set_picture(width, height, static_cast<std::uint32_t>(width * 7 + height));
  const Bytes picture = indices();
  const Bytes png = png_of(state, settings, false);
  const std::vector<std::uint8_t> types =
      check_structure(png, width, height, 3, flat_plte(expected_palette()));
  // Without filtering each row must begin with type 0. With the adaptive filter the choice depends
  // on the data, so no exact list is expected.
  if (settings.filter == PngFilter::None) {
    EXPECT_EQ(types, Bytes(height, 0));
  }
  EXPECT_EQ(indices(), picture) << "the writer leaves the pixel buffer as it was";

  // read_picture returns colours, not indices, so each index is looked up in the palette to get
  // the expected values.
  Bytes rgb;
  for (const std::uint8_t index : picture) {
    const auto entry = expected_palette()[index];
    rgb.insert(rgb.end(), entry.begin(), entry.end());
  }
  expect_decodes_to(png, width, height, rgb);

  SKIP_UNLESS_PILLOW_RUNS();
  Bytes bmp;
  ByteSink bmp_sink = memory_sink(bmp);
  write_palette_bmp(state, bmp_sink);
  EXPECT_EQ(pillow_sees_the_bitmap(dir, bmp, png, "P"), picture);
}

// The random indices hardly compress: 640 × 240 gives 240 × 641 = 153,840 bytes of rows, far more
// than one IDAT chunk of 32,768 can take. The 1 × 1 picture is the smallest possible.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PalettePng,
    ::testing::Values(PngCase{1, 1, PALETTE_PNG_SETTINGS}, PngCase{5, 3, PALETTE_PNG_SETTINGS},
                      PngCase{321, 3, {1, PngFilter::None}},
                      PngCase{640, 240, PALETTE_PNG_SETTINGS},  // several IDAT chunks
                      PngCase{7, 5, {9, PngFilter::Adaptive}},
                      PngCase{491, 317, {1, PngFilter::Adaptive}}),
    [](const auto& info) { return case_name(info.param); });

class RgbPng : public OutputTest, public ::testing::WithParamInterface<PngCase> {};

// The PNG of the halved picture holds the pixels of its 24-bit BMP, red, green, blue in order.
TEST_P(RgbPng, HoldsTheHalfWidthBitmapsPixels) {
  const auto [width, height, settings] = GetParam();
  set_picture(width, height, static_cast<std::uint32_t>(width + height));
  // Must come before expand_and_halve, which replaces the indices and halves state.width, the two
  // things this helper works from.
  const Bytes expected = expected_halved_rgb();
  expand_and_halve(state);
  const Bytes png = png_of(state, settings, true);
  // The empty palette argument asks for IDAT straight after IHDR.
  const std::vector<std::uint8_t> types = check_structure(png, width / 2, height, 2, {});
  if (settings.filter == PngFilter::None) {
    EXPECT_EQ(types, Bytes(height, 0));
  }

  expect_decodes_to(png, width / 2, height, expected);

  SKIP_UNLESS_PILLOW_RUNS();
  Bytes bmp;
  ByteSink bmp_sink = memory_sink(bmp);
  // Uses the same halved buffer after the PNG has been written, so a PNG writer that altered the
  // pixels would show up as a difference between the two files.
  write_truecolour_bmp(state, bmp_sink);
  EXPECT_EQ(pillow_sees_the_bitmap(dir, bmp, png, "RGB"), expected);
}

INSTANTIATE_TEST_SUITE_P(Pictures, RgbPng,
                         ::testing::Values(PngCase{512, 2, RGB_PNG_SETTINGS},
                                           PngCase{640, 240, RGB_PNG_SETTINGS},
                                           PngCase{640, 3, {9, PngFilter::None}},
                                           PngCase{512, 303, {1, PngFilter::Adaptive}}),
                         [](const auto& info) { return case_name(info.param); });

using PngWriter = OutputTest;

// Smooth shading, flat runs, edges and noise: with the adaptive filter, every row type gets
// chosen somewhere, and each decodes back to the picture.
TEST_F(PngWriter, AdaptiveFilterUsesEveryFilterTypeAndDecodesExactly) {
  // The pixels are put straight into the buffer as colours, so neither the palette nor the halving
  // plays a part. They take 200 × 60 × 3 = 36,000 bytes.
  state.width = 200;
  state.height = 60;
  std::mt19937 random(5);
  Bytes rgb;
  for (std::int32_t y = 0; y < state.height; ++y) {
    for (std::int32_t x = 0; x < state.width; ++x) {
      // 60 rows fall into five bands of 12, numbered 0 to 4, each with its own kind of content.
      const int band = y / 12;
      std::uint8_t r = 0, g = 0, b = 0;
      if (band == 0) r = g = b = static_cast<std::uint8_t>(x);              // a ramp along x
      if (band == 1) r = g = b = static_cast<std::uint8_t>(y * 9 + x % 3);  // a ramp along y
      if (band == 2) r = g = b = static_cast<std::uint8_t>((x + y) * 3);    // diagonal
      if (band == 3) {
        r = static_cast<std::uint8_t>(x * y);
        g = static_cast<std::uint8_t>(x + 2 * y);
        b = static_cast<std::uint8_t>(x ^ y);
      }
      if (band == 4) r = g = b = static_cast<std::uint8_t>(random());
      rgb.insert(rgb.end(), {r, g, b});
      std::uint8_t* out = state.pixels + 3 * (std::size_t(y) * state.width + x);
      // The buffer takes blue first while the expected bytes above are red first. The band with
      // three different channels would reveal a mix-up.
      out[0] = b, out[1] = g, out[2] = r;
    }
  }
  const Bytes png = png_of(state, {6, PngFilter::Adaptive}, true);
  const std::vector<std::uint8_t> types = check_structure(png, state.width, state.height, 2, {});
  // The set has to match exactly, so a filter type that no row uses fails the test just as an
  // unknown one would.
  EXPECT_EQ(std::set<std::uint8_t>(types.begin(), types.end()),
            (std::set<std::uint8_t>{0, 1, 2, 3, 4}));
  expect_decodes_to(png, state.width, state.height, rgb);
}

TEST_F(PngWriter, NoPictureOfHeightOrWidthZero) {
  for (const auto& [width, height] : {std::pair{640, 0}, std::pair{0, 5}, std::pair{0, 0}}) {
    set_picture(width, height);
    int calls = 0;
    // Counts the calls and stores nothing. A writer that sent even the signature before noticing
    // the empty picture would be caught.
    ByteSink sink{[](void* context, const void*, std::size_t) {
                    ++*static_cast<int*>(context);
                    return true;
                  },
                  &calls, false};
    // NoPicture is a result of its own and not a failure, so the sink's failed flag has to stay
    // false as well.
    EXPECT_EQ(write_palette_png(state, sink), PngWrite::NoPicture);
    EXPECT_EQ(write_rgb_png(state, sink), PngWrite::NoPicture);
    EXPECT_EQ(calls, 0) << width << "x" << height;
    EXPECT_FALSE(sink.failed);
  }
}

// A sink that takes `room` bytes and then fails.
struct FailingAfter {
  std::size_t room;
  std::size_t taken = 0;
};
ByteSink failing_sink(FailingAfter& target) {
  return ByteSink{[](void* context, const void*, std::size_t size) {
                    auto& t = *static_cast<FailingAfter*>(context);
                    // A block is taken whole or refused whole. Since taken grows only after this
                    // check, it cannot exceed room, and the unsigned subtraction cannot wrap.
                    if (size > t.room - t.taken) return false;
                    t.taken += size;
                    return true;
                  },
                  &target, false};
}

TEST_F(PngWriter, ASinkThatFailsPartWayGivesFailure) {
  set_picture(640, 240, 3);  // three IDAT chunks
  // The palette round has to come first, as expand_and_halve overwrites the indices it needs.
  for (const bool rgb : {false, true}) {
    if (rgb) expand_and_halve(state);
    const PngSettings settings = rgb ? RGB_PNG_SETTINGS : PALETTE_PNG_SETTINGS;
    // A complete write supplies the length for the cut-off points and the bytes for the comparison
    // after the failures.
    const Bytes whole = png_of(state, settings, rgb);
    // In the signature, the header, the palette, the first IDAT, a later IDAT, and IEND.
    for (const std::size_t room :
         {std::size_t{0}, std::size_t{5}, std::size_t{20}, std::size_t{40}, std::size_t{900},
          whole.size() / 2, whole.size() - 12, whole.size() - 1}) {
      // In the palette file the signature ends at 8, IHDR at 33 and PLTE at 33 + 12 + 768 = 813,
      // so 5, 20, 40 and 900 fall into different parts. IEND takes 12 bytes, so the last two rooms
      // end just before it and one byte short of its end.
      FailingAfter target{room};
      ByteSink sink = failing_sink(target);
      const PngWrite result =
          rgb ? write_rgb_png(state, sink, settings) : write_palette_png(state, sink, settings);
      EXPECT_EQ(result, PngWrite::Failed) << "room " << room << (rgb ? " rgb" : " palette");
      // Both signals are required: the writer's result and the flag left in the sink.
      EXPECT_TRUE(sink.failed);
    }
    // The thread's compressor starts afresh after a failure.
    EXPECT_EQ(png_of(state, settings, rgb), whole);
  }
}

// The compressor is kept per thread (or owned by the caller) and reset per picture: the same
// picture gives the same bytes at any level after any other, and in threads of their own at
// once, each with the compressor kept for it and with one it owns, in turn.
TEST_F(PngWriter, SameBytesAfterOtherLevelsAndOnOtherThreads) {
  set_picture(640, 240, 9);
  const Bytes fast = png_of(state, {1, PngFilter::None}, false);
  const Bytes small = png_of(state, {9, PngFilter::None}, false);
  EXPECT_EQ(png_of(state, {1, PngFilter::None}, false), fast);
  EXPECT_EQ(png_of(state, {9, PngFilter::None}, false), small);
  EXPECT_NE(fast, small);

  Bytes on_thread[4][4];
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      PngDeflater owned;
      for (int repeat = 0; repeat < 4; ++repeat) {
        Bytes bytes;
        ByteSink sink = memory_sink(bytes);
        const PngSettings settings{t % 2 == 0 ? 1 : 9, PngFilter::None};
        const PngWrite written = repeat % 2 == 0 ? write_palette_png(state, sink, settings)
                                                 : write_palette_png(state, sink, owned, settings);
        on_thread[t][repeat] = written == PngWrite::Written ? bytes : Bytes{};
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) {
    for (int repeat = 0; repeat < 4; ++repeat) {
      EXPECT_EQ(on_thread[t][repeat], t % 2 == 0 ? fast : small) << "thread " << t << ", " << repeat;
    }
  }
}

}  // namespace
