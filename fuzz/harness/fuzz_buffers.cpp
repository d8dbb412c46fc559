#include "harness/fuzz_buffers.h"

#include <cstring>

void FuzzBuffers::attach(RunState& state, std::uint8_t fill) {
  std::memset(pixels.get(), fill, PIXELS_SIZE);
  std::memset(mask.get(), fill, MASK_SIZE);
  std::memset(chunk.get(), fill, CHUNK_SIZE);
  std::memset(item.get(), fill, ITEM_SIZE);
  std::memset(index->bytes, fill, INDEX_BLOCK_SIZE);
  state.pixels = pixels.get();
  state.mask = mask.get();
  state.chunk = chunk.get();
  state.item = item.get();
  state.index = index.get();
}
