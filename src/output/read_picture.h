// Reads a PNG or BMP picture held in memory, of any colour type and bit depth that either
// format has (palette, grey, RGB, with or without alpha; 16-bit channels are read at 8 bits),
// as 8-bit red, green, blue and alpha.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/run_state.h"

struct ReadPicture {
  std::string error;  // empty when the picture was read; else why not
  // With too_many_pixels, the size the header claims; otherwise the picture's.
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool too_many_pixels = false;    // refused, unread, for its header's size (MAX_READ_PIXELS)
  std::vector<std::uint8_t> rgba;  // 4 bytes a pixel (red, green, blue, alpha), top row first
};

// The error when the bytes start neither like a PNG file nor like a BMP file. Any other error
// is the reader's or the decoder's own short reason (such as "bad zlib header").
inline constexpr const char* NOT_A_PICTURE = "not a PNG or BMP picture";
// The error of a PNG whose compressed pixels give more bytes than its header's size needs:
// inflating stops there, so a small file can't make the reader fill gigabytes.
inline constexpr const char* PNG_PIXELS_TOO_LONG =
    "its compressed pixels go on past the size its header gives";
// The error of a file that ends before its header's size is filled (a BMP), or inside a chunk
// (a PNG).
inline constexpr const char* PICTURE_CUT_SHORT = "the file ends before its pixels do";

// A picture of more pixels than an archive's picture can have (as the codec's MAX_PIXEL_COUNT:
// the mask buffer holds one marker a pixel and the end sentinel) is refused before it is
// decoded, from its header alone ("too large: W x H", with too_many_pixels). It bounds what a
// file can make the reader allocate to 1.2 MB (8 bytes a pixel, 16-bit RGBA).
inline constexpr std::int64_t MAX_READ_PIXELS = static_cast<std::int64_t>(MASK_SIZE) - 1;

// The largest picture file worth reading. The largest picture (MAX_READ_PIXELS) needs 1.4 MB as
// a PNG of 16-bit RGBA stored without compression (8 bytes a pixel and a filter byte a row, one
// pixel a row at worst), 0.6 MB as a 32-bit BMP; the rest leaves room for what image editors
// add (colour profiles, text, thumbnails). A larger file is refused unread.
inline constexpr std::int64_t MAX_PICTURE_FILE_SIZE = std::int64_t{4} << 20;

[[nodiscard]] ReadPicture read_picture(const std::uint8_t* data, std::size_t size);
