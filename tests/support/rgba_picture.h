// A picture as 8-bit red, green, blue and alpha, as an image editor would hand it to pack; for
// the pack tests and the pack fuzz check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/encoder.h"
#include "pack/palette_mapping.h"

struct Rgba {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> bytes;  // 4 a pixel, top row first
  std::uint8_t* at(std::int32_t x, std::int32_t y) {
    return bytes.data() + 4 * (static_cast<std::size_t>(y) * width + x);
  }
  RgbaPixels pixels() const { return {width, height, bytes}; }
};

// The picture as extract writes it: each channel the 5-bit value times 8, fully opaque.
inline Rgba rgba_of(const Picture& picture) {
  Rgba out{picture.width, picture.height, {}};
  for (const std::uint8_t index : picture.indices) {
    const std::uint32_t word = palette_word(picture.palette, index);
    out.bytes.insert(out.bytes.end(), {static_cast<std::uint8_t>((word & 31) * 8),
                                       static_cast<std::uint8_t>(((word >> 5) & 31) * 8),
                                       static_cast<std::uint8_t>(((word >> 10) & 31) * 8), 255});
  }
  return out;
}
