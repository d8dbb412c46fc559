// walk_check.cpp's way to the run buffers of the fuzz checks (support/run_buffers.h).
#pragma once

#include <cstdint>

#include "base/run_state.h"
#include "support/run_buffers.h"

struct FuzzBuffers {
  RunBuffers buffers;

  // Fills every buffer with `fill` and points the buffers of `state` at them.
  void attach(RunState& state, std::uint8_t fill);
};
