// The run state's working buffers for the fuzz harnesses, each an exactly sized heap block of
// its own, so that AddressSanitizer reports a read or a write one byte past any of them.
#pragma once

#include <cstdint>
#include <memory>

#include "base/run_state.h"

struct FuzzBuffers {
  std::unique_ptr<std::uint8_t[]> pixels{new std::uint8_t[PIXELS_SIZE]};
  std::unique_ptr<std::uint8_t[]> mask{new std::uint8_t[MASK_SIZE]};
  std::unique_ptr<std::uint8_t[]> chunk{new std::uint8_t[CHUNK_SIZE]};
  std::unique_ptr<std::uint8_t[]> item{new std::uint8_t[ITEM_SIZE]};
  std::unique_ptr<IndexBlock> index{new IndexBlock};

  // Fills every buffer with `fill` and points the buffers of `state` at them.
  void attach(RunState& state, std::uint8_t fill);
};
