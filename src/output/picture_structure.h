// Whether a PNG or BMP file is whole and sound, told from its bytes before any decoder sees
// them. A damaged file is never a picture: a file cut short anywhere, a PNG without its end
// chunk, pixels that don't inflate to exactly the size the header gives, a palette index past
// the palette, a compressed BMP or a picture of no pixels are each refused with their own code.
// What passes is a file the decoder (stb_image) reads wholly from bytes the file holds: none of
// its pixels come from memory it never set or from the bytes past a file's end, and it never
// reaches its code for an unknown critical chunk (which writes a buffer all threads share).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/result.h"
#include "base/run_state.h"

// A picture of more pixels than an archive's picture can have (as the codec's MAX_PIXEL_COUNT:
// the mask buffer holds one marker a pixel and the end sentinel) is refused before it is
// decoded, from its header alone (PictureHeaderTooLarge, with the size it claims, each side at
// most INT32_MAX). It bounds what a file can make the reader allocate to 1.2 MB (8 bytes a
// pixel, 16-bit RGBA).
inline constexpr std::int64_t MAX_READ_PIXELS = static_cast<std::int64_t>(MASK_SIZE) - 1;

enum class PictureFormat : std::uint8_t { Png, Bmp };

// The size a sound file's header gives (each side at least 1, at most MAX_READ_PIXELS in all).
struct PictureShape {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// The shape of a sound picture, or an Error of the Picture... codes (no subject). `data` starts
// with the format's signature (the caller tells the formats apart).
[[nodiscard]] Result<PictureShape> check_picture_structure(PictureFormat format,
                                                           const std::uint8_t* data,
                                                           std::size_t size);
