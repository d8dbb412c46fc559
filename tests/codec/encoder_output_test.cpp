// The encoder's output, byte for byte: the records of thousands of pictures of every kind (noise
// of few and many colours, runs, stripes and blocks that chains follow, smooth photograph-like
// gradients, at every size up to the largest the game shows, in every layout) hash to the CRC-32
// values the first encoder gave them. A faster encoder must write the very same records: the
// archives pack writes stay byte for byte what they were.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "codec/encoder.h"

namespace {

// std::mt19937's numbers are the same everywhere; the standard's distributions are not.
std::uint32_t below(std::mt19937& random, std::uint32_t n) { return random() % n; }

enum class Kind { FewColourNoise, Noise, Runs, Stripes, Blocks, Gradient };

Picture make_picture(std::mt19937& random, Kind kind, std::int32_t width, std::int32_t height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  for (std::size_t k = 0; k < PALETTE_SIZE; ++k) {
    picture.palette[k] = static_cast<std::uint8_t>(random());
  }
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  picture.indices.resize(count);
  const std::uint32_t colours = 2 + below(random, 5);
  for (std::size_t p = 0; p < count; ++p) {
    const std::uint32_t x = static_cast<std::uint32_t>(p % static_cast<std::size_t>(width));
    const std::uint32_t y = static_cast<std::uint32_t>(p / static_cast<std::size_t>(width));
    std::uint32_t index = 0;
    switch (kind) {
      case Kind::FewColourNoise:
        index = below(random, colours);
        break;
      case Kind::Noise:
        index = random() & 0xFF;
        break;
      case Kind::Runs:  // a new colour now and then, across row ends
        index = p > 0 && below(random, 9) != 0 ? picture.indices[p - 1] : below(random, 40);
        break;
      case Kind::Stripes:  // columns, now and then moved sideways by a pixel
        index = (x + (y / 3) * below(random, 2)) / (1 + colours) % colours;
        break;
      case Kind::Blocks:
        index = (x / (3 + colours) + 5 * (y / (2 + colours))) % 7;
        if (below(random, 50) == 0) index = 200;
        break;
      case Kind::Gradient:  // as a photograph quantised to a palette: smooth, a little noisy
        index = (x / 9 + y / 5 + below(random, 3)) % 256;
        break;
    }
    picture.indices[p] = static_cast<std::uint8_t>(index);
  }
  return picture;
}

EncodeOptions layout(std::mt19937& random) {
  EncodeOptions options;
  if (below(random, 4) != 0) return options;  // mostly as pack writes them
  options.chains = below(random, 2) == 0;
  options.order =
      below(random, 2) == 0 ? StreamOrder::ChainThenColour : StreamOrder::ColourThenChain;
  options.gap_after_mask = below(random, 3);
  options.gap_between = below(random, 3);
  options.gap_fill = static_cast<std::uint8_t>(random());
  options.overshoot = below(random, 2) == 0 ? 0 : below(random, 3000);
  return options;
}

struct Expected {
  Kind kind;
  const char* name;
  std::uint32_t crc;  // of every record of the kind, one after the other
};

TEST(EncoderOutput, EveryRecordIsTheOneTheFirstEncoderWrote) {
  const std::vector<Expected> table = {
      {Kind::FewColourNoise, "few-colour noise", 0xc7757897},
      {Kind::Noise, "noise", 0x70c4e404},
      {Kind::Runs, "runs", 0x0186ef58},
      {Kind::Stripes, "stripes", 0x770119e6},
      {Kind::Blocks, "blocks", 0x0974b9a6},
      {Kind::Gradient, "gradient", 0x2b0454bd},
  };
  for (const Expected& e : table) {
    std::mt19937 random(static_cast<std::uint32_t>(e.kind) + 1);
    uLong crc = crc32(0, nullptr, 0);
    for (int trial = 0; trial < 1500; ++trial) {
      // Mostly small pictures, some of the sizes the game shows, and the widest and tallest.
      std::int32_t width = 1 + static_cast<std::int32_t>(below(random, 70));
      std::int32_t height = 1 + static_cast<std::int32_t>(below(random, 50));
      if (trial % 300 == 1) {
        width = 640;
        height = 240;
      } else if (trial % 300 == 2) {
        width = 4000;
        height = 38;
      } else if (trial % 300 == 3) {
        width = 1;
        height = 3000;
      }
      const Picture picture = make_picture(random, e.kind, width, height);
      const std::vector<std::uint8_t> record = encode_picture(picture, layout(random));
      crc = crc32(crc, record.data(), static_cast<uInt>(record.size()));
    }
    EXPECT_EQ(crc, e.crc) << e.name << std::hex << ": 0x" << crc;
  }
}

}  // namespace
