// A 5 x 7 pixel font for the lettering on the sample pictures: digits, capitals, "-", "." and
// the blank.
#pragma once

#include <cstdint>

inline constexpr int GLYPH_WIDTH = 5;
inline constexpr int GLYPH_HEIGHT = 7;

// Row r of the glyph for `c` (bit 4 is the leftmost pixel); an unknown character is blank.
[[nodiscard]] std::uint8_t glyph_row(char c, int r);
