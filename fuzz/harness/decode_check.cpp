#include "harness/decode_check.h"

#include <cstring>
#include <memory>
#include <vector>

#include "base/run_state.h"
#include "codec/decoder.h"
#include "codec/span_chain_format.h"
#include "harness/oracle_decoder.h"
#include "support/run_buffers.h"
#include "texts/error_texts.h"

namespace {

// Bytes put behind an accepted record to see that it doesn't depend on what follows it.
constexpr std::size_t TRAILER_SIZE = 8;

struct Decoded {
  std::optional<ErrorCode> error = std::nullopt;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> palette;
  std::vector<std::uint8_t> pixels;  // the first width * height bytes of the pixel buffer
};

// Decodes `record` from a heap block of exactly its size (and `trailer` bytes of `trailer_fill`
// behind it). With `restain`, both buffers are first filled with fresh stale bytes; otherwise
// they hold what the previous decode left.
Decoded decode_copy(const std::uint8_t* record, std::size_t size, bool restain, std::size_t trailer,
                    std::uint8_t trailer_fill) {
  static RunBuffers buffers;
  if (restain) {
    std::memset(buffers.pixels.get(), 0xA5, PIXELS_SIZE);
    std::memset(buffers.mask.get(), 0x3C, MASK_SIZE);
  }

  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size + trailer]);
  if (size > 0) std::memcpy(copy.get(), record, size);
  std::memset(copy.get() + size, trailer_fill, trailer);

  RunState state;
  state.pixels = buffers.pixels.get();
  state.mask = buffers.mask.get();
  Decoded out;
  out.error = failure_code(decode_picture(state, copy.get(), size + trailer));
  if (out.error != std::nullopt) return out;
  out.width = state.width;
  out.height = state.height;
  out.palette.assign(state.palette, state.palette + PALETTE_SIZE);
  const std::int64_t n = std::int64_t{state.width} * state.height;
  if (state.width >= 0 && state.height >= 0 && n < static_cast<std::int64_t>(MASK_SIZE)) {
    out.pixels.assign(state.pixels, state.pixels + n);
  }
  return out;
}

std::string same_picture(const Decoded& a, const Decoded& b, const char* what) {
  if (a.error != b.error) return std::string(what) + ": the answer changed";
  if (a.width != b.width || a.height != b.height) return std::string(what) + ": the size changed";
  if (a.palette != b.palette) return std::string(what) + ": the palette changed";
  if (a.pixels != b.pixels) return std::string(what) + ": the pixels changed";
  return "";
}

}  // namespace

std::string check_decode(const std::uint8_t* data, std::size_t size) {
  // The first decode meets whatever the previous case left in the buffers, the second one
  // other stale bytes.
  const Decoded first = decode_copy(data, size, false, 0, 0);
  const Decoded again = decode_copy(data, size, true, 0, 0);
  if (std::string fault = same_picture(first, again, "decoded twice"); !fault.empty()) {
    return fault;
  }
  const OraclePicture oracle = decode_with_oracle(data, size);
  if (first.error != std::nullopt) {
    if (oracle.within_limits) {
      return std::string("refused a record within the limits: ") + skip_reason(*first.error);
    }
    return "";
  }
  if (oracle.within_limits && (first.width != oracle.width || first.height != oracle.height ||
                               first.pixels != oracle.pixels)) {
    return "decoded a record within the limits to another picture than the oracle";
  }

  if (size < RECORD_HEADER_SIZE) return "accepted a record shorter than its header";
  if (first.width != static_cast<std::int32_t>(read_be16(data + WIDTH_OFFSET)) ||
      first.height != static_cast<std::int32_t>(read_be16(data + HEIGHT_OFFSET))) {
    return "accepted with a size other than the stored one";
  }
  if (std::memcmp(first.palette.data(), data + PALETTE_OFFSET, PALETTE_SIZE) != 0) {
    return "accepted with a palette other than the stored one";
  }
  const std::int64_t n = std::int64_t{first.width} * first.height;
  if (n + 1 > static_cast<std::int64_t>(MASK_SIZE)) {
    return "accepted a picture that doesn't fit the mask buffer";
  }

  const Decoded followed = decode_copy(data, size, false, TRAILER_SIZE, 0xA5);
  return same_picture(first, followed, "decoded with bytes behind the record");
}
