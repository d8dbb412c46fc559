// Reads a PNG or BMP picture held in memory, of any colour type and bit depth that either
// format has (palette, grey, RGB, with or without alpha; 16-bit channels are read at 8 bits),
// as 8-bit red, green, blue and alpha.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/result.h"
#include "output/picture_structure.h"

struct ReadPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgba;  // 4 bytes a pixel (red, green, blue, alpha), top row first
};

// The largest picture file worth reading. The largest picture (MAX_READ_PIXELS) needs 1.4 MB as
// a PNG of 16-bit RGBA stored without compression (8 bytes a pixel and a filter byte a row, one
// pixel a row at worst), 0.6 MB as a 32-bit BMP; the rest leaves room for what image editors
// add (colour profiles, text, thumbnails). A larger file is refused unread.
inline constexpr std::int64_t MAX_PICTURE_FILE_SIZE = std::int64_t{4} << 20;

// The picture, or an Error of the Picture... codes (no subject: the caller knows the path).
// A file is decoded only once check_picture_structure has found it sound.
[[nodiscard]] Result<ReadPicture> read_picture(const std::uint8_t* data, std::size_t size);
