#include "output/read_picture.h"

#include <zlib.h>

#include <algorithm>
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
// stream goes on, and fills a BMP cut short with black. So the headers are read here first: a
// picture larger than an archive's is refused unread, a BMP must hold all its rows, every PNG
// chunk must lie whole in the file, and a PNG's compressed pixels are inflated once here, into
// a small buffer that is thrown away, stopping at the size the header implies, before
// stb_image is given the file.

namespace {

constexpr std::uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t BMP_SIGNATURE[2] = {'B', 'M'};
constexpr int RGBA_CHANNELS = 4;

bool starts_with(const std::uint8_t* data, std::size_t size, const std::uint8_t* signature,
                 std::size_t length) {
  return size >= length && std::memcmp(data, signature, length) == 0;
}

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint32_t le16(const std::uint8_t* p) { return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8; }
std::uint32_t le32(const std::uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

// Whether a header's width x height (each below 2^32) is more than MAX_READ_PIXELS.
bool too_many_pixels(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && height > MAX_READ_PIXELS / width;
}

// A header's side, as ReadPicture holds it.
std::int32_t side(std::int64_t value) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(value, INT32_MAX));
}

struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// What the reader learns from a header before decoding: the size, and an error that ends the
// read (empty: hand the file to stb_image, which judges the rest).
struct HeaderCheck {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::string error;
};

// The bytes of a PNG's filtered rows: a filter byte and the packed pixels, for each row.
std::uint64_t png_rows_bytes(std::uint64_t width, std::uint64_t height, std::uint64_t bits) {
  if (width == 0 || height == 0) return 0;
  return (1 + (width * bits + 7) / 8) * height;
}

// What the PNG's inflated pixel stream must hold: its rows, or the rows of each of the seven
// passes of Adam7 interlacing. 0 for a header this reader doesn't know (stb_image refuses it).
std::uint64_t png_stream_bytes(std::uint64_t width, std::uint64_t height, std::uint8_t depth,
                               std::uint8_t colour_type, std::uint8_t interlace) {
  std::uint64_t channels = 0;
  switch (colour_type) {
    case 0:
    case 3:
      channels = 1;
      break;
    case 2:
      channels = 3;
      break;
    case 4:
      channels = 2;
      break;
    case 6:
      channels = 4;
      break;
    default:
      return 0;
  }
  const std::uint64_t bits = channels * depth;
  if (interlace == 0) return png_rows_bytes(width, height, bits);
  constexpr std::uint64_t x0[] = {0, 4, 0, 2, 0, 1, 0}, dx[] = {8, 8, 4, 4, 2, 2, 1};
  constexpr std::uint64_t y0[] = {0, 0, 4, 0, 2, 0, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
  std::uint64_t total = 0;
  for (int pass = 0; pass < 7; ++pass) {
    const std::uint64_t w = width > x0[pass] ? (width - x0[pass] + dx[pass] - 1) / dx[pass] : 0;
    const std::uint64_t h = height > y0[pass] ? (height - y0[pass] + dy[pass] - 1) / dy[pass] : 0;
    total += png_rows_bytes(w, h, bits);
  }
  return total;
}

// Walks the chunks up to IEND: each must lie whole in the file (stb_image takes an IDAT
// chunk's length for the room to make before it reads it), and the IDAT chunks' stream is
// inflated into a scratch buffer, counting, stopping as soon as it gives more than `expected`
// bytes. A stream zlib can't inflate is left to stb_image's words.
std::string walk_chunks(const std::uint8_t* data, std::size_t size, std::size_t at,
                        std::uint64_t expected) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return {};
  std::uint8_t scratch[16384];
  std::string error;
  bool inflating = true;
  while (error.empty() && at + 8 <= size) {  // a chunk's length and type, then its data and CRC
    const std::uint32_t length = be32(data + at);
    const std::uint8_t* type = data + at + 4;
    if (std::memcmp(type, "IEND", 4) == 0) break;
    if (size - at - 8 < std::uint64_t{length} + 4) {
      error = PICTURE_CUT_SHORT;
      break;
    }
    if (std::memcmp(type, "IDAT", 4) == 0 && inflating) {
      stream.next_in = const_cast<Bytef*>(data + at + 8);  // zlib's interface is not const
      stream.avail_in = static_cast<uInt>(length);
      while (stream.avail_in > 0 && inflating) {
        stream.next_out = scratch;
        stream.avail_out = sizeof scratch;
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (stream.total_out > expected) {
          error = PNG_PIXELS_TOO_LONG;
          inflating = false;
        } else if (result == Z_STREAM_END || (result != Z_OK && result != Z_BUF_ERROR)) {
          inflating = false;
        } else if (result == Z_BUF_ERROR && stream.avail_out != 0) {
          break;  // no progress with this chunk: the next one goes on
        }
      }
    }
    at += std::size_t{12} + length;
  }
  inflateEnd(&stream);
  return error;
}

HeaderCheck check_png(const std::uint8_t* data, std::size_t size) {
  HeaderCheck check;
  constexpr std::size_t IHDR_AT = 8;
  constexpr std::size_t IHDR_LENGTH = 13;
  if (size < IHDR_AT + 8 + IHDR_LENGTH || be32(data + IHDR_AT) != IHDR_LENGTH ||
      std::memcmp(data + IHDR_AT + 4, "IHDR", 4) != 0) {
    return check;  // stb_image says what is wrong
  }
  const std::uint8_t* header = data + IHDR_AT + 8;
  check.width = be32(header);
  check.height = be32(header + 4);
  if (too_many_pixels(check.width, check.height)) return check;
  const std::uint64_t expected =
      png_stream_bytes(static_cast<std::uint64_t>(check.width),
                       static_cast<std::uint64_t>(check.height), header[8], header[9], header[12]);
  if (expected == 0) return check;
  check.error = walk_chunks(data, size, IHDR_AT + 8 + IHDR_LENGTH + 4, expected);
  return check;
}

HeaderCheck check_bmp(const std::uint8_t* data, std::size_t size) {
  HeaderCheck check;
  constexpr std::size_t INFO_AT = 14;
  // The headers must be there whole: stb_image reads what is missing as zeros, and takes the
  // sizes it makes of them.
  if (size < INFO_AT + 4) {
    check.error = PICTURE_CUT_SHORT;
    return check;
  }
  const std::uint64_t pixels_at = le32(data + 10);
  const std::uint32_t header_size = le32(data + INFO_AT);
  if (header_size != 12 && header_size < 40) return check;  // no BMP header stb_image knows
  if (size - INFO_AT < header_size) {
    check.error = PICTURE_CUT_SHORT;
    return check;
  }
  std::uint32_t bits = 0;
  std::uint32_t compression = 0;
  if (header_size == 12) {  // the OS/2 header: 16-bit sizes
    check.width = le16(data + INFO_AT + 4);
    check.height = le16(data + INFO_AT + 6);
    bits = le16(data + INFO_AT + 10);
  } else {
    check.width = static_cast<std::int32_t>(le32(data + INFO_AT + 4));
    check.height = static_cast<std::int32_t>(le32(data + INFO_AT + 8));
    if (check.height < 0) check.height = -check.height;  // rows top down
    bits = le16(data + INFO_AT + 14);
    compression = le32(data + INFO_AT + 16);
  }
  if (check.width <= 0 || check.height <= 0 || too_many_pixels(check.width, check.height)) {
    return check;
  }
  // Uncompressed rows (or rows of bit fields), each padded to 4 bytes, from pixels_at on.
  constexpr std::uint32_t UNCOMPRESSED = 0;
  constexpr std::uint32_t BIT_FIELDS = 3;
  if (compression != UNCOMPRESSED && compression != BIT_FIELDS) return check;
  const std::uint64_t row = (static_cast<std::uint64_t>(check.width) * bits + 31) / 32 * 4;
  if (pixels_at + row * static_cast<std::uint64_t>(check.height) > size) {
    check.error = PICTURE_CUT_SHORT;
  }
  return check;
}

}  // namespace

ReadPicture read_picture(const std::uint8_t* data, std::size_t size) {
  ReadPicture picture;
  const bool png = starts_with(data, size, PNG_SIGNATURE, sizeof PNG_SIGNATURE);
  if (!png && !starts_with(data, size, BMP_SIGNATURE, sizeof BMP_SIGNATURE)) {
    picture.error = NOT_A_PICTURE;
    return picture;
  }
  if (size > INT_MAX) {  // stb_image takes the length as an int
    picture.error = "too large";
    return picture;
  }

  const HeaderCheck header = png ? check_png(data, size) : check_bmp(data, size);
  if (too_many_pixels(header.width, header.height)) {
    picture.too_many_pixels = true;
    picture.width = side(header.width);
    picture.height = side(header.height);
    picture.error =
        "too large: " + std::to_string(header.width) + " x " + std::to_string(header.height);
    return picture;
  }
  if (!header.error.empty()) {
    picture.error = header.error;
    return picture;
  }
  int width = 0;
  int height = 0;
  int channels_in_file = 0;
  const std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(
      data, static_cast<int>(size), &width, &height, &channels_in_file, RGBA_CHANNELS));
  if (!pixels) {
    // Its reason may be empty: for an unknown critical chunk it is the chunk's type, which can
    // be four zero bytes.
    const char* reason = stbi_failure_reason();
    picture.error = reason != nullptr && *reason != '\0' ? reason : "unreadable picture";
    return picture;
  }
  if (width <= 0 || height <= 0) {  // a BMP may say 0 rows; a PNG can't
    picture.error = "the picture has no pixels";
    return picture;
  }
  if (too_many_pixels(width, height)) {  // a header this reader didn't know
    picture.error = "too large: " + std::to_string(width) + " x " + std::to_string(height);
    return picture;
  }
  picture.width = width;
  picture.height = height;
  const std::size_t bytes = std::size_t{RGBA_CHANNELS} * static_cast<std::size_t>(width) *
                            static_cast<std::size_t>(height);
  picture.rgba.assign(pixels.get(), pixels.get() + bytes);
  return picture;
}
