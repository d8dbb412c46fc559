// Why the decoder refuses a picture record. Kept apart from the decoder so that the messages can
// name the reasons without knowing the codec.
#pragma once

#include <cstdint>

// Why a record was refused. A refused record leaves no picture. The texts, printed in a skip
// line, are in texts/error_texts.cpp (decode_error_text).
enum class DecodeError : std::uint8_t {
  None,
  Truncated,     // "picture record is truncated"
  TooLarge,      // "picture is too large"
  ZeroWidth,     // "picture has zero width"
  BadRunLength,  // "bad run length code"
};
