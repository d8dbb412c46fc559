// A run state with its own pixel and mask buffers, for benchmarks that need no archive.
#pragma once

#include <vector>

#include "base/run_state.h"

struct BenchState {
  std::vector<std::uint8_t> pixel_buffer = std::vector<std::uint8_t>(PIXELS_SIZE);
  std::vector<std::uint8_t> mask_buffer = std::vector<std::uint8_t>(MASK_SIZE);
  RunState state;

  BenchState() {
    state.pixels = pixel_buffer.data();
    state.mask = mask_buffer.data();
  }
  BenchState(const BenchState&) = delete;
  BenchState& operator=(const BenchState&) = delete;
};
