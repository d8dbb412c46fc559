// The 8-bit palette bitmap: the picture at its full size with its 256-colour palette.
#pragma once

#include "base/run_state.h"
#include "output/byte_sink.h"

// Writes the whole file for the current picture (width, height, palette and one palette index
// per pixel, top row first) to `sink`. Reads the RunState only.
//
// File layout: the two headers (bitmap_header.h; 8 bits per pixel, 256 colours used, rows from
// byte 1,078); 256 palette entries of blue, green, red, 0; then the rows, bottom row first,
// each W index bytes and zero bytes up to a multiple of 4.
void write_palette_bmp(const RunState& state, ByteSink& sink);
