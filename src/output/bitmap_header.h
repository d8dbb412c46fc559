// The two headers at the start of every bitmap file this tool writes. Every field of two or
// four bytes is little-endian:
//
//   offset size  field
//   ------ ----  -------------------------------------------------------------
//   File header (14 bytes)
//        0    2  "BM"
//        2    4  size of the whole file in bytes
//        6    4  0 (two reserved 16-bit words)
//       10    4  offset of the first stored row from the start of the file
//   Information header (40 bytes)
//       14    4  40, the size of this header
//       18    4  width in pixels
//       22    4  height in pixels; positive, so the rows are stored bottom row first
//       26    2  1 plane
//       28    2  bits per pixel: 8 or 24
//       30    4  0, no compression
//       34    4  0, size of the pixel data (left to the reader)
//       38    4  0, horizontal resolution
//       42    4  0, vertical resolution
//       46    4  colours used: 256 with a palette, 0 without
//       50    4  0 important colours
#pragma once

#include <cstdint>

#include "output/byte_sink.h"

inline constexpr std::int32_t BITMAP_HEADERS_SIZE = 14 + 40;

struct BitmapHeaderFields {
  std::uint32_t file_size;
  std::uint32_t data_offset;
  std::int32_t width;
  std::int32_t height;
  std::uint16_t bits_per_pixel;
  std::uint32_t colours_used;
};

void write_bitmap_headers(ByteSink& sink, const BitmapHeaderFields& fields);

// Zero bytes after each stored row so that every row is a multiple of 4 bytes long.
[[nodiscard]] constexpr std::uint32_t row_padding(std::uint32_t row_bytes) {
  return (4 - row_bytes % 4) % 4;
}
