// decode_image against decode_image_reference on arbitrary bytes. Each decodes its own copy of
// exactly the input (a read past it is a read past a heap block) into pixel and mask buffers of
// the run's sizes that hold the same stale bytes; they must refuse alike, or give the same
// width, height, palette, pixels 0 to N - 1 and markers 0 to N.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/messages.h"
#include "codec/decoder.h"
#include "codec/reference_decoder.h"
#include "harness/fuzz_main.h"

namespace {

constexpr std::uint8_t STALE = 0xA5;

struct Buffers {
  std::unique_ptr<std::uint8_t[]> pixels{new std::uint8_t[PIXELS_SIZE]};
  std::unique_ptr<std::uint8_t[]> mask{new std::uint8_t[MASK_SIZE]};
  RunState state;
  Buffers() {
    state.pixels = pixels.get();
    state.mask = mask.get();
  }
  DecodeError decode(decltype(&decode_image) decoder, const std::uint8_t* data, std::size_t size) {
    std::memset(pixels.get(), STALE, PIXELS_SIZE);
    std::memset(mask.get(), STALE, MASK_SIZE);
    const std::vector<std::uint8_t> copy(data, data + size);
    return decoder(state, copy.data(), copy.size());
  }
};

std::string check_same_decoding(const std::uint8_t* data, std::size_t size) {
  static Buffers fast;
  static Buffers reference;
  const DecodeError fast_error = fast.decode(&decode_image, data, size);
  const DecodeError reference_error = reference.decode(&decode_image_reference, data, size);
  if (fast_error != reference_error) {
    return std::string("the decoders disagree: \"") + decode_error_text(fast_error) +
           "\" against the reference's \"" + decode_error_text(reference_error) + "\"";
  }
  if (fast.state.width != reference.state.width || fast.state.height != reference.state.height) {
    return "the decoders give different sizes";
  }
  if (fast_error != DecodeError::None) return "";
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
