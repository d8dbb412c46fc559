/*
 * Feeds the bytes to read_picture and holds an accepted picture against figures worked out here
 * from the raw bytes. A refusal counts as no fault. For a PNG, png_stream gathers the compressed
 * bytes and has stream_bound work out their inflated size from the header, inflated_size measures
 * the real one, and check_one compares the two. check_picture runs check_one on the input first,
 * then on a copy from with_crcs_made_right.
 */
#include "harness/picture_check.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "output/read_picture.h"

namespace {

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The bytes of the filtered rows, from the PNG standard: for each row a filter byte and
// ceil(width * bits / 8) bytes; interlaced, the rows of each of Adam7's seven reduced pictures.
std::uint64_t stream_bound(std::uint64_t width, std::uint64_t height, std::uint8_t depth,
                           std::uint8_t colour_type, bool interlaced) {
  // Samples per pixel, indexed by PNG colour type; types 1 and 5 don't exist and hold 0. Type 2 at
  // depth 8 gives 3 * 8 = 24 bits, so a row 5 pixels wide takes 1 + 15 = 16 bytes.
  const std::uint64_t samples[] = {1, 0, 3, 1, 2, 0, 4};
  const std::uint64_t bits = (colour_type < 7 ? samples[colour_type] : 4) * depth;
  // A pass without columns has no rows in the stream, so it must not count even their filter
  // bytes.
  const auto rows = [&](std::uint64_t w, std::uint64_t h) {
    return w == 0 ? 0 : (1 + (w * bits + 7) / 8) * h;
  };
  if (!interlaced) return rows(width, height);
  const int start_x[] = {0, 4, 0, 2, 0, 1, 0}, step_x[] = {8, 8, 4, 4, 2, 2, 1};
  const int start_y[] = {0, 0, 4, 0, 2, 0, 1}, step_y[] = {8, 8, 8, 4, 4, 2, 2};
  std::uint64_t total = 0;
  for (int pass = 0; pass < 7; ++pass) {
    // Rounds up the columns from the pass's start on: for width 5 the second pass has (5 - 4 + 7)
    // / 8 = 1. The test comes first because the unsigned subtraction would wrap for a picture
    // narrower than the start.
    const std::uint64_t w = width > std::uint64_t(start_x[pass])
                                ? (width - start_x[pass] + step_x[pass] - 1) / step_x[pass]
                                : 0;
    const std::uint64_t h = height > std::uint64_t(start_y[pass])
                                ? (height - start_y[pass] + step_y[pass] - 1) / step_y[pass]
                                : 0;
    total += rows(w, h);
  }
  return total;
}

// All IDAT bytes, and what the IHDR says; false when the chunks can't be followed to IEND.
bool png_stream(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& stream,
                std::uint64_t& bound) {
  // Chunks begin after the 8-byte signature; each has 12 bytes besides its body: length, type and
  // CRC.
  std::size_t at = 8;
  bool header = false;
  while (at + 12 <= size) {
    const std::uint32_t length = be32(data + at);
    // Compared by subtraction, which the loop's condition keeps from wrapping, so a huge length
    // can't overflow a sum and pass.
    if (length > size - at - 12) return false;
    const std::uint8_t* body = data + at + 8;
    if (std::memcmp(data + at + 4, "IHDR", 4) == 0 && length == 13) {
      bound = stream_bound(be32(body), be32(body + 4), body[8], body[9], body[12] != 0);
      header = true;
    } else if (std::memcmp(data + at + 4, "IDAT", 4) == 0) {
      // The zlib stream may be split between IDAT chunks at any byte, so the bodies are joined
      // before inflating.
      stream.insert(stream.end(), body, body + length);
    } else if (std::memcmp(data + at + 4, "IEND", 4) == 0) {
      return header;
    }
    at += std::size_t{12} + length;
  }
  return false;
}

// How many bytes the zlib stream inflates to, up to `limit` + 1.
std::uint64_t inflated_size(std::vector<std::uint8_t>& stream, std::uint64_t limit) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return 0;
  z.next_in = stream.data();
  z.avail_in = static_cast<uInt>(stream.size());
  std::uint8_t out[16384];
  int result = Z_OK;
  // Going on at exactly `limit` bytes lets a surplus byte show. The total is tested between calls,
  // so the last call can carry it past the limit by up to a buffer. Damaged or truncated data ends
  // the loop with the count reached so far.
  while (result == Z_OK && z.total_out <= limit) {
    z.next_out = out;
    z.avail_out = sizeof out;
    result = inflate(&z, Z_NO_FLUSH);
  }
  const std::uint64_t total = z.total_out;
  inflateEnd(&z);
  return total;
}

// The bytes with every whole PNG chunk's CRC made right, so that mutated chunks get past the
// reader's check of them and on to what lies behind it.
std::vector<std::uint8_t> with_crcs_made_right(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  std::size_t at = 8;
  while (at + 12 <= size) {
    const std::uint32_t length = be32(data + at);
    if (length > size - at - 12) break;
    // The CRC covers the type and the body but not the length, and is stored big-endian right
    // after the body: for a 13-byte chunk at offset 8, in bytes 29 to 32.
    const auto crc = static_cast<std::uint32_t>(crc32(0, data + at + 4, 4 + length));
    for (int i = 0; i < 4; ++i) {
      bytes[at + 8 + length + static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }
    at += std::size_t{12} + length;
  }
  return bytes;
}

std::string check_one(const std::uint8_t* data, std::size_t size);

}  // namespace

std::string check_picture(const std::uint8_t* data, std::size_t size) {
  if (std::string fault = check_one(data, size); !fault.empty()) return fault;
  // 0x89 is the first byte of the PNG signature; other input has no CRCs to set right and is tried
  // once.
  if (size <= 8 || data[0] != 0x89) return "";
  const std::vector<std::uint8_t> fixed = with_crcs_made_right(data, size);
  if (std::string fault = check_one(fixed.data(), fixed.size()); !fault.empty()) {
    return "with its CRCs made right: " + fault;
  }
  return "";
}

namespace {

std::string check_one(const std::uint8_t* data, std::size_t size) {
  const Result<ReadPicture> read = read_picture(data, size);
  if (!read) return "";
  const ReadPicture& picture = *read;
  if (picture.width <= 0 || picture.height <= 0) return "taken with no pixels";
  if (std::int64_t{picture.width} * picture.height > MAX_READ_PIXELS) {
    return "took a picture of " + std::to_string(picture.width) + " x " +
           std::to_string(picture.height) + " pixels";
  }
  if (picture.rgba.size() != std::size_t{4} * static_cast<std::size_t>(picture.width) *
                                 static_cast<std::size_t>(picture.height)) {
    return "the pixels are not width x height";
  }
  std::vector<std::uint8_t> stream;
  std::uint64_t bound = 0;
  // When the chunks can't be followed to IEND there is no size to compare with, and the picture
  // passes on the checks above.
  if (size > 8 && data[0] == 0x89 && png_stream(data, size, stream, bound)) {
    if (const std::uint64_t inflated = inflated_size(stream, bound); inflated != bound) {
      return "took a PNG whose pixels inflate to " + std::to_string(inflated) + " bytes, not the " +
             std::to_string(bound) + " its header gives";
    }
  }
  return "";
}

}  // namespace
