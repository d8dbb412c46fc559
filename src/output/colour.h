// The picture's colour words: 16 bits, big-endian, blue in bits 10 to 14, green in bits 5 to 9,
// red in bits 0 to 4; bit 15 plays no part. A 5-bit channel becomes an 8-bit one times 8.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/run_state.h"

inline constexpr std::size_t PALETTE_COLOURS = 256;

struct Channels5 {
  std::uint8_t blue, green, red;  // 0 to 31 each
};

[[nodiscard]] inline Channels5 colour_channels(const std::uint8_t (&palette)[PALETTE_SIZE],
                                               std::size_t index) {
  const unsigned word = (unsigned{palette[2 * index]} << 8) | palette[2 * index + 1];
  return Channels5{static_cast<std::uint8_t>((word >> 10) & 31),
                   static_cast<std::uint8_t>((word >> 5) & 31),
                   static_cast<std::uint8_t>(word & 31)};
}
