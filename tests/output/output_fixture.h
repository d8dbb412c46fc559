// A RunState with buffers of its own, a private output directory, and helpers that build a
// picture and work out what a reader should see in its bitmap.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/big_endian.h"
#include "base/run_state.h"
#include "output/byte_sink.h"
#include "support/file_bytes.h"
#include "support/run_buffers.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

// A sink that appends to a byte vector.
inline ByteSink memory_sink(Bytes& bytes) {
  return ByteSink{[](void* context, const void* data, std::size_t size) {
                    auto* out = static_cast<Bytes*>(context);
                    const auto* begin = static_cast<const std::uint8_t*>(data);
                    out->insert(out->end(), begin, begin + size);
                    return true;
                  },
                  &bytes, false};
}

inline std::uint32_t le32_at(const Bytes& bytes, std::size_t offset) {
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
         std::uint32_t{bytes[offset + 3]} << 24;
}
inline std::uint32_t le16_at(const Bytes& bytes, std::size_t offset) {
  return bytes[offset] | bytes[offset + 1] << 8;
}

// The 8-bit channels (red, green, blue) of a colour word, written out from the bit layout:
// blue in bits 10 to 14, green in 5 to 9, red in 0 to 4, each times 8.
inline std::array<std::uint8_t, 3> rgb_of(std::uint16_t word) {
  return {static_cast<std::uint8_t>((word & 0x1F) * 8),
          static_cast<std::uint8_t>(((word >> 5) & 0x1F) * 8),
          static_cast<std::uint8_t>(((word >> 10) & 0x1F) * 8)};
}

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override { state.output_dir = temp_.dir(); }

  void set_colour(std::size_t index, std::uint16_t word) {
    write_be16(state.palette + 2 * index, word);
  }
  std::uint16_t colour(std::size_t index) const {
    return static_cast<std::uint16_t>(read_be16(state.palette + 2 * index));
  }

  // A picture of the given size whose rows and columns all differ, with a palette of 256
  // different colour words (some with bit 15 set).
  void set_picture(std::int32_t width, std::int32_t height, std::uint32_t seed = 1) {
    state.width = width;
    state.height = height;
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < 256; ++i) set_colour(i, static_cast<std::uint16_t>(random()));
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x) {
        state.pixels[y * width + x] = static_cast<std::uint8_t>(random());
      }
    }
  }

  // The picture's palette indices, top row first, as they stand now.
  Bytes indices() const {
    return Bytes(state.pixels, state.pixels + std::size_t(state.width) * state.height);
  }

  // The palette as a reader should show it: (r, g, b) for each of the 256 colour words.
  std::vector<std::array<std::uint8_t, 3>> expected_palette() const {
    std::vector<std::array<std::uint8_t, 3>> out;
    for (std::size_t i = 0; i < 256; ++i) out.push_back(rgb_of(colour(i)));
    return out;
  }

  // What a reader should see of the current picture in the half-width bitmap: red, green, blue
  // per output pixel, each channel the mean of the two neighbours', top row first.
  Bytes expected_halved_rgb() const {
    Bytes out;
    for (std::int32_t y = 0; y < state.height; ++y) {
      for (std::int32_t x = 0; x + 1 < state.width; x += 2) {
        const auto left = rgb_of(colour(state.pixels[y * state.width + x]));
        const auto right = rgb_of(colour(state.pixels[y * state.width + x + 1]));
        for (int c = 0; c < 3; ++c)
          out.push_back(static_cast<std::uint8_t>((left[c] + right[c]) / 2));
      }
    }
    return out;
  }

  // The same in the order the bitmap stores each pixel, and expand_and_halve leaves it in the
  // pixel buffer: blue, green, red.
  Bytes expected_halved_bgr() const {
    Bytes out = expected_halved_rgb();
    for (std::size_t i = 0; i < out.size(); i += 3) std::swap(out[i], out[i + 2]);
    return out;
  }

  // Declared first: `state` and `dir` refer to them.
 private:
  RunBuffers buffers_;
  TempDir temp_;

 public:
  RunState& state = buffers_.state;
  const fs::path& dir = temp_.path;
};
