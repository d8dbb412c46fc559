// The half-width true-colour mode: pictures exactly 512 or 640 pixels wide become 24-bit
// bitmaps of half the width, each output pixel the average of two neighbouring ones.
#pragma once

#include <cstdint>

#include "base/run_state.h"
#include "output/byte_sink.h"

// Whether a picture `width` pixels wide is one that the half-width mode halves: 512 or 640.
[[nodiscard]] bool is_halved_width(std::int32_t width);

// Whether the current picture takes the true-colour path: the mode is on and the width is 512
// or 640. The height plays no part.
[[nodiscard]] bool takes_truecolour_path(const RunState& state);

// Turns the palette indices in the pixel buffer into colour triples (blue, green, red), each the
// average of two horizontally neighbouring pixels, in place, and halves `width`. The first
// 3 × width × height bytes of the pixel buffer then hold the halved picture, top row first;
// `height` and `palette` stay. The width must be even.
void expand_and_halve(RunState& state);

// Writes the whole file for the current picture in its halved true-colour form to `sink`.
//
// File layout: the two headers (bitmap_header.h; 24 bits per pixel, no palette, rows from byte
// 54); then the rows, bottom row first, each W triples and zero bytes up to a multiple of 4.
void write_truecolour_bmp(const RunState& state, ByteSink& sink);
