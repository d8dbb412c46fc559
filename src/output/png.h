// PNG files of the current picture: the 8-bit palette picture at its full size, and the halved
// true-colour picture as 8-bit RGB, with the same colour values as the bitmaps of the same
// picture. Rows go top row first, deflated with zlib.
//
// File layout: the 8-byte PNG signature, then chunks, each a 4-byte big-endian length, a 4-byte
// type, the data and the CRC-32 of type and data:
//
//   IHDR  13 bytes: width, height (big-endian 32 bits each), bit depth 8, colour type (3 palette,
//         2 RGB), compression 0, filter method 0, interlace 0
//   PLTE  (palette pictures only) 256 entries of red, green, blue: each 5-bit channel times 8
//   IDAT  one or more, together the zlib stream of the rows, each row a filter type byte and the
//         filtered row
//   IEND  no data
#pragma once

#include <cstdint>
#include <memory>

#include "base/run_state.h"
#include "output/byte_sink.h"

enum class PngFilter : std::uint8_t {
  None,      // every row unfiltered (filter type 0)
  Adaptive,  // per row, the filter type whose output has the smallest sum of magnitudes
};

struct PngSettings {
  int level;  // zlib's compression level, 1 (fastest) to 9 (smallest)
  PngFilter filter;
};

// What the writers use unless told otherwise, chosen by measuring size against time
// (bench/png_survey.cpp, bench/bench_png.cpp): level 4 is where the files stop shrinking much
// (on photograph-like pictures 0.21 of the bitmap's bytes, against 0.20 at level 6 in two and a
// half times the time, and 0.26 at level 3 in the same time), and the adaptive filter makes
// these pictures, drawn from a palette, larger or slower, never both smaller and fast.
inline constexpr PngSettings PALETTE_PNG_SETTINGS = {4, PngFilter::None};
inline constexpr PngSettings RGB_PNG_SETTINGS = {4, PngFilter::None};

enum class PngWrite : std::uint8_t {
  Written,    // the whole file went to the sink
  NoPicture,  // a picture of height (or width) 0 has no PNG; nothing was written
  Failed,     // the sink failed part way (its `failed` flag is set), or zlib could not start
};

// The palette picture: width, height, palette and one palette index per pixel (top row first)
// of the RunState. Reads the RunState only.
[[nodiscard]] PngWrite write_palette_png(const RunState& state, ByteSink& sink,
                                         PngSettings settings = PALETTE_PNG_SETTINGS);

// zlib's compressor, owned by one thread that writes PNGs: set up on its first picture (it takes
// about 256 KiB) and reset for each after, so that a thread writing many pictures allocates
// once. The writers above set one up for each picture. It is never kept in a thread's storage
// (thread_local): the MinGW runtime may free that storage before it runs the destructors of
// what is kept there, which crashed Windows extracts now and then as their workers ended.
struct PngDeflater {
  struct State;
  std::unique_ptr<State> state;
  PngDeflater();
  PngDeflater(const PngDeflater&) = delete;
  PngDeflater& operator=(const PngDeflater&) = delete;
  ~PngDeflater();
};

// write_palette_png with the compressor of `deflater`.
[[nodiscard]] PngWrite write_palette_png(const RunState& state, ByteSink& sink,
                                         PngDeflater& deflater,
                                         PngSettings settings = PALETTE_PNG_SETTINGS);

// The picture as expand_and_halve leaves it: blue, green, red triples, top row first, of the
// halved width. Reads the RunState only.
[[nodiscard]] PngWrite write_rgb_png(const RunState& state, ByteSink& sink,
                                     PngSettings settings = RGB_PNG_SETTINGS);

// write_rgb_png with the compressor of `deflater`.
[[nodiscard]] PngWrite write_rgb_png(const RunState& state, ByteSink& sink, PngDeflater& deflater,
                                     PngSettings settings = RGB_PNG_SETTINGS);
