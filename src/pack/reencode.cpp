/*
 * Decodes record bytes into a Picture and turns an edited Picture back into record bytes. Decoding
 * runs in the caller's RunState and copies the size, palette and pixels out of it, so a Picture
 * stays good when the same state decodes the next record. Encoding ends with such a decode, and a
 * record is handed out only if it passes.
 */
#include "pack/reencode.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "codec/decoder.h"

namespace {

// The header bytes that the decoder passes over.
constexpr std::size_t UNREAD_BYTE_A = 4;
constexpr std::size_t UNREAD_BYTE_B = 8;

std::uint32_t crc_of(const std::uint8_t* bytes, std::size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (size > 0) {  // zlib takes a length of 32 bits
    const auto part = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    // The running value goes back in, so the pieces give the CRC of the whole; 3 GiB takes three
    // rounds.
    crc = crc32(crc, bytes, part);
    bytes += part;
    size -= part;
  }
  return static_cast<std::uint32_t>(crc);
}

}  // namespace

PictureDigest digest_of(const Picture& picture) {
  return {picture.width, picture.height, crc_of(picture.palette, PALETTE_SIZE),
          crc_of(picture.indices.data(), picture.indices.size())};
}

Result<void> decode_to_picture(RunState& state, std::span<const std::uint8_t> record,
                               Picture& out) {
  if (Result<void> decoded = decode_picture(state, record.data(), record.size()); !decoded) {
    return decoded;
  }
  out.width = state.width;
  out.height = state.height;
  std::memcpy(out.palette, state.palette, PALETTE_SIZE);
  const std::size_t count = static_cast<std::size_t>(state.width) * state.height;
  out.indices.assign(state.pixels, state.pixels + count);
  return {};
}

bool same_picture(const Picture& a, const Picture& b) {
  return a.width == b.width && a.height == b.height &&
         std::memcmp(a.palette, b.palette, PALETTE_SIZE) == 0 && a.indices == b.indices;
}

Result<std::vector<std::uint8_t>> reencode(const Picture& picture,
                                           std::span<const std::uint8_t> original, RunState& state,
                                           const std::string& name) {
  EncodeOptions options;
  // Index 8 needs at least 9 bytes; a shorter original leaves both options at their defaults.
  if (original.size() > UNREAD_BYTE_B) {
    options.header_byte4 = original[UNREAD_BYTE_A];
    options.header_byte8 = original[UNREAD_BYTE_B];
  }
  std::vector<std::uint8_t> record = encode_picture(picture, options);
  Picture back;
  // A record that fails to decode is refused before `back` is compared.
  if (!decode_to_picture(state, record, back) || !same_picture(back, picture)) {
    return Error{ErrorCode::NotReencoded, name};
  }
  return record;
}
