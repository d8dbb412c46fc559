// Placeholder until the decoder lands; removed with it.
#include "codec/decoder.h"

const char* decode_error_text(DecodeError) { return "not decoded yet"; }

DecodeError decode_image(RunState&, const std::uint8_t*, std::size_t) {
  return DecodeError::Truncated;
}
