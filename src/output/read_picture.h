// Reads a PNG or BMP picture held in memory, of any colour type and bit depth that either
// format has (palette, grey, RGB, with or without alpha; 16-bit channels are read at 8 bits),
// as 8-bit red, green, blue and alpha.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/result.h"

struct ReadPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgba;  // 4 bytes a pixel (red, green, blue, alpha), top row first
};

// A picture of more pixels is refused before it is decoded (PictureFileTooLarge): no picture of
// the archives comes near it (they hold fewer than 155,648), and it bounds what a hostile file
// can make the reader allocate to 64 MiB.
inline constexpr std::int64_t MAX_READ_PIXELS = std::int64_t{1} << 24;

// Fails with NotAPicture when the bytes start neither like a PNG file nor like a BMP file, with
// PictureFileTooLarge, and with PictureFileUnreadable and the decoder's own short reason (such as
// "bad zlib header").
[[nodiscard]] Result<ReadPicture> read_picture(const std::uint8_t* data, std::size_t size);
