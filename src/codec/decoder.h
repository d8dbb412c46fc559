// The span-chain picture decoder: one picture record in memory becomes the current picture of
// the run state (width, height, palette, one palette index per pixel).
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/run_state.h"

inline constexpr std::size_t RECORD_HEADER_SIZE = 524;  // size fields, offsets, palette

// Why a record was refused. A refused record leaves no picture. The texts, printed in a skip
// line, are in driver/messages.cpp (decode_error_text).
enum class DecodeError : std::uint8_t {
  None,
  Truncated,     // "picture record is truncated"
  TooLarge,      // "picture is too large"
  ZeroWidth,     // "picture has zero width"
  BadRunLength,  // "bad run length code"
};

// Decodes the record of `record_size` bytes that starts at `record`. It reads nothing outside
// the record and writes nothing outside the pixel and mask buffers of `state`.
[[nodiscard]] DecodeError decode_image(RunState& state, const std::uint8_t* record,
                                       std::size_t record_size);
