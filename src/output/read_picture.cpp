#include "output/read_picture.h"

#include <climits>
#include <cstring>
#include <memory>

// stb_image, compiled here and only here: PNG and BMP from memory, nothing else. Its functions
// stay private to this file. Its header comes from a system include folder, so the warnings of
// its code are its own and do not reach the project's -Werror.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#include <stb/stb_image.h>

// stb_image decodes, but takes any size a header claims, makes room for an IDAT chunk as long
// as its length field says before it reads it, inflates a PNG's pixels for as long as the
// stream goes on, fills a BMP cut short with black, takes a palette index past the palette
// from memory it never set, and writes the type of an unknown critical chunk into a buffer all
// threads share. So it is given only files check_picture_structure found sound.

namespace {

constexpr std::uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t BMP_SIGNATURE[2] = {'B', 'M'};
constexpr int RGBA_CHANNELS = 4;

bool starts_with(const std::uint8_t* data, std::size_t size, const std::uint8_t* signature,
                 std::size_t length) {
  return size >= length && std::memcmp(data, signature, length) == 0;
}

struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

}  // namespace

Result<ReadPicture> read_picture(const std::uint8_t* data, std::size_t size) {
  const bool png = starts_with(data, size, PNG_SIGNATURE, sizeof PNG_SIGNATURE);
  if (!png && !starts_with(data, size, BMP_SIGNATURE, sizeof BMP_SIGNATURE)) {
    return Error{ErrorCode::PictureNotPngOrBmp};
  }
  if (size > INT_MAX) return Error{ErrorCode::PictureFileTooLarge};  // stb_image takes an int

  const Result<PictureShape> shape =
      check_picture_structure(png ? PictureFormat::Png : PictureFormat::Bmp, data, size);
  if (!shape) return shape.error();
  int width = 0;
  int height = 0;
  int channels_in_file = 0;
  const std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(
      data, static_cast<int>(size), &width, &height, &channels_in_file, RGBA_CHANNELS));
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    return Error{ErrorCode::PictureUndecodable, {}, {.reason = reason != nullptr ? reason : ""}};
  }
  if (width != shape->width || height != shape->height ||
      std::int64_t{width} * height > MAX_READ_PIXELS) {  // a header read otherwise than here
    return Error{ErrorCode::PictureDecodedTooLarge, {}, {.width = width, .height = height}};
  }
  ReadPicture picture;
  picture.width = width;
  picture.height = height;
  const std::size_t bytes = std::size_t{RGBA_CHANNELS} * static_cast<std::size_t>(width) *
                            static_cast<std::size_t>(height);
  picture.rgba.assign(pixels.get(), pixels.get() + bytes);
  return picture;
}
