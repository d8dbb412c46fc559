// The last two steps of every picture a walker finds: decode it, then write it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/failure.h"
#include "base/run_state.h"

// Decodes the record of `size` bytes at `record` and writes its picture under `prefix` and
// `number`. A record that the decoder refuses gives no file: it is reported with one line,
// "<file name>: skipped (<reason>)", and counted in `skipped`. A failure to write ends the run.
[[nodiscard]] Outcome convert_picture(RunState& state, const std::uint8_t* record, std::size_t size,
                                      std::string_view prefix, std::int32_t number,
                                      std::int32_t& skipped);
