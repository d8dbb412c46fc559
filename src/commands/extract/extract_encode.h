// A decoded picture as the bytes of its file, in the format extract was asked for.
#pragma once

#include <cstdint>
#include <vector>

#include "base/run_state.h"
#include "output/png.h"

enum class PictureFormat : std::uint8_t { Png, Bmp };

enum class Encoded : std::uint8_t {
  File,       // `out` holds the whole file
  NoPicture,  // the picture has no rows, which a PNG can't hold; nothing to write
  Failed,     // the encoder could not start (zlib out of memory)
};

// Encodes the current picture of `state`. In the half-width mode a picture 512 or 640 pixels
// wide is halved first (which changes the state's width), exactly as the classic run does, so
// a BMP is byte for byte the classic run's file. `out` and `deflater` (the calling thread's own)
// are reused from picture to picture.
[[nodiscard]] Encoded encode_picture(RunState& state, PictureFormat format,
                                     std::vector<std::uint8_t>& out, PngDeflater& deflater);
