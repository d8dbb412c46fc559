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
  if (!starts_with(data, size, PNG_SIGNATURE, sizeof PNG_SIGNATURE) &&
      !starts_with(data, size, BMP_SIGNATURE, sizeof BMP_SIGNATURE)) {
    return Error{ErrorCode::NotAPicture};
  }
  if (size > INT_MAX) {  // stb_image takes the length as an int
    return Error{ErrorCode::PictureFileTooLarge};
  }

  int width = 0;
  int height = 0;
  int channels_in_file = 0;
  // The header's size is asked first, so that a file claiming a huge picture costs nothing.
  if (stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels_in_file) &&
      std::int64_t{width} * height > MAX_READ_PIXELS) {
    return Error{ErrorCode::PictureFileTooLarge, {}, {.width = width, .height = height}};
  }
  const std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(
      data, static_cast<int>(size), &width, &height, &channels_in_file, RGBA_CHANNELS));
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    return Error{ErrorCode::PictureFileUnreadable,
                 {},
                 {.reason = reason != nullptr ? reason : "unreadable picture"}};
  }
  ReadPicture picture;
  picture.width = width;
  picture.height = height;
  const std::size_t bytes = std::size_t{RGBA_CHANNELS} * static_cast<std::size_t>(width) *
                            static_cast<std::size_t>(height);
  picture.rgba.assign(pixels.get(), pixels.get() + bytes);
  return picture;
}
