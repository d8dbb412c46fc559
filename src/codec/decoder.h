// The span-chain picture decoder: one picture record in memory becomes the current picture of
// the run state (width, height, palette, one palette index per pixel).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/result.h"
#include "base/run_state.h"

inline constexpr std::size_t RECORD_HEADER_SIZE = 524;  // size fields, offsets, palette

// Decodes the record of `record_size` bytes that starts at `record`. It reads nothing outside
// the record and writes nothing outside the pixel and mask buffers of `state`. A record it
// refuses leaves no picture and fails with RecordTruncated, PictureTooLarge, ZeroWidth or
// BadRunLength.
[[nodiscard]] Result<void> decode_picture(RunState& state, const std::uint8_t* record,
                                          std::size_t record_size);
