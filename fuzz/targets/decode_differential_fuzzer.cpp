// decode_picture against decode_picture_reference on arbitrary bytes. Each decodes its own copy of
// exactly the input (a read past it is a read past a heap block) into pixel and mask buffers of
// the run's sizes that hold the same stale bytes; they must refuse alike, or give the same
// width, height, palette, pixels 0 to N - 1 and markers 0 to N.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "codec/reference_decoder.h"
#include "harness/fuzz_main.h"
#include "support/run_buffers.h"
#include "texts/error_texts.h"

namespace {

constexpr std::uint8_t STALE = 0xA5;

// Decodes with `decoder` from a copy of exactly the record, into buffers of stale bytes.
std::optional<ErrorCode> decode_with(decltype(&decode_picture) decoder, RunBuffers& buffers,
                                     const std::uint8_t* data, std::size_t size) {
  std::memset(buffers.pixels.get(), STALE, PIXELS_SIZE);
  std::memset(buffers.mask.get(), STALE, MASK_SIZE);
  const std::vector<std::uint8_t> copy(data, data + size);
  return failure_code(decoder(buffers.state, copy.data(), copy.size()));
}

std::string check_same_decoding(const std::uint8_t* data, std::size_t size) {
  static RunBuffers fast;
  static RunBuffers reference;
  const std::optional<ErrorCode> fast_error = decode_with(&decode_picture, fast, data, size);
  const std::optional<ErrorCode> reference_error =
      decode_with(&decode_picture_reference, reference, data, size);
  if (fast_error != reference_error) {
    return std::string("the decoders disagree: \"") + (fast_error ? skip_reason(*fast_error) : "") +
           "\" against the reference's \"" +
           (reference_error ? skip_reason(*reference_error) : "") + "\"";
  }
  if (fast.state.width != reference.state.width || fast.state.height != reference.state.height) {
    return "the decoders give different sizes";
  }
  if (fast_error != std::nullopt) return "";
  const std::size_t n = std::size_t(fast.state.width) * std::size_t(fast.state.height);
  if (std::memcmp(fast.state.palette, reference.state.palette, PALETTE_SIZE) != 0) {
    return "the decoders give different palettes";
  }
  if (std::memcmp(fast.pixels.get(), reference.pixels.get(), n) != 0) {
    return "the decoders give different pixels";
  }
  if (std::memcmp(fast.mask.get(), reference.mask.get(), n + 1) != 0) {
    return "the decoders leave different markers";
  }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fail_on_fault(check_same_decoding(data, size));
  return 0;
}
