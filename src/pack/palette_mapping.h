// From the pixels of an edited picture (8-bit red, green, blue, alpha) to what a picture record
// holds: a palette of 256 colour words and one index per pixel. The format keeps 5 bits a
// channel, so an 8-bit channel v becomes (v + 4) / 8, at most 31: every colour that `extract`
// wrote (the 5-bit value times 8) maps back to itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/encoder.h"  // Picture

// A colour at the record's precision, as in a colour word without bit 15: red in bits 0 to 4,
// green in bits 5 to 9, blue in bits 10 to 14.
using Colour15 = std::uint16_t;
inline constexpr std::size_t COLOUR15_COUNT = 32768;

[[nodiscard]] constexpr std::uint32_t channel_to_5bit(std::uint32_t v) {
  const std::uint32_t five = (v + 4) / 8;
  return five > 31 ? 31 : five;
}

[[nodiscard]] constexpr Colour15 colour_of_word(std::uint32_t word) {
  return static_cast<Colour15>(word & 0x7FFF);
}

// The colour word of palette entry k, as stored (big-endian).
[[nodiscard]] constexpr std::uint32_t palette_word(const std::uint8_t* palette, std::size_t k) {
  return std::uint32_t{palette[2 * k]} << 8 | palette[2 * k + 1];
}

struct RgbaPixels {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::span<const std::uint8_t> rgba;  // 4 bytes a pixel, top row first
};

// An edited picture at the record's precision.
struct EditedColours {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<Colour15> colours;  // one a pixel, top row first
};

// Turns the pixels into colours. False when a pixel is not fully opaque (the format has no
// transparency); its position is left in `x` and `y`. With `under` (the original picture), such
// a pixel is first laid over the original's pixel at its position, in 8-bit channels (the
// original's being its 5-bit values times 8, as extract writes them), so that a fully clear one
// shows the original's colour exactly; then only a pixel outside the original fails.
[[nodiscard]] bool quantise_pixels(const RgbaPixels& pixels, EditedColours& out, std::int32_t& x,
                                   std::int32_t& y, const Picture* under = nullptr);

// True when `edited` has the size of `original` and, at every pixel, the colour that `original`
// shows there.
[[nodiscard]] bool shows_same_picture(const Picture& original, const EditedColours& edited);

// The number of different colours in `edited`.
[[nodiscard]] std::size_t count_colours(const EditedColours& edited);

// The edited picture as palette and indices, as close to the original as it can be: every
// original entry whose colour is still used keeps its index and its stored word (bit 15
// included); a pixel whose colour is unchanged keeps its original index; a new colour takes an
// entry that is no longer used (keeping that entry's bit 15); entries that stay unused keep
// their words. Needs at most 256 colours (count_colours).
[[nodiscard]] Picture map_to_palette(const Picture& original, const EditedColours& edited);
