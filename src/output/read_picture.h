// Reads a PNG or BMP picture held in memory, of any colour type and bit depth that either
// format has (palette, grey, RGB, with or without alpha; 16-bit channels are read at 8 bits),
// as 8-bit red, green, blue and alpha.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ReadPicture {
  std::string error;  // empty when the picture was read; else why not
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgba;  // 4 bytes a pixel (red, green, blue, alpha), top row first
};

// The error when the bytes start neither like a PNG file nor like a BMP file. Any other error
// is the decoder's own short reason (such as "bad zlib header" or "too large").
inline constexpr const char* NOT_A_PICTURE = "not a PNG or BMP picture";

[[nodiscard]] ReadPicture read_picture(const std::uint8_t* data, std::size_t size);
