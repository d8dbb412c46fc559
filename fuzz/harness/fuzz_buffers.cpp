/*
 * Stains the run buffers, then copies their pointers into a state that must not outlive them.
 */
#include "harness/fuzz_buffers.h"

void FuzzBuffers::attach(RunState& state, std::uint8_t fill) {
  buffers.fill(fill);
  state.pixels = buffers.state.pixels;
  state.mask = buffers.state.mask;
  state.chunk = buffers.state.chunk;
  state.item = buffers.state.item;
  state.index = buffers.state.index;
}
