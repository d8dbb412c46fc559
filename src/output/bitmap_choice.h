// The one choice of the bitmap a decoded picture becomes, for the classic run's files and for
// extract's: an 8-bit palette bitmap, or in the half-width mode a 24-bit one of half the width.
#pragma once

#include <cstdint>

#include "base/run_state.h"
#include "output/byte_sink.h"

enum class BitmapKind : std::uint8_t {
  Palette,     // palette_bmp.h
  TrueColour,  // truecolour.h: halved
};

// Chooses the bitmap of the current picture of `state` and readies the picture for it:
// TrueColour when it takes the true-colour path (takes_truecolour_path), and then the picture is
// halved in place (expand_and_halve); else Palette, and the state stays as it is.
[[nodiscard]] BitmapKind choose_bitmap(RunState& state);

// Writes the whole BMP file of that kind for the picture choose_bitmap readied.
void write_bitmap(const RunState& state, BitmapKind kind, ByteSink& sink);
