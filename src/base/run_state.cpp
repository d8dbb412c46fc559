/*
 * Backs both ways of holding run buffers, the raw pointers in the shared state and the single
 * owned buffers, with malloc and free, so either kind must be released by its own route only.
 */
#include "base/run_state.h"

#include <cstdlib>

namespace {

void* heap_allocate(std::size_t size) { return std::malloc(size); }

}  // namespace

bool allocate_buffers(RunState& state, BufferAllocator allocate) {
  // Whatever allocator is passed, release_buffers hands its pointers to std::free, so they must
  // come from malloc or its kin.
  if (allocate == nullptr) allocate = heap_allocate;
  // All five are requested before any is tested, in this order.
  state.pixels = static_cast<std::uint8_t*>(allocate(PIXELS_SIZE));
  state.mask = static_cast<std::uint8_t*>(allocate(MASK_SIZE));
  state.chunk = static_cast<std::uint8_t*>(allocate(CHUNK_SIZE));
  state.item = static_cast<std::uint8_t*>(allocate(ITEM_SIZE));
  state.index = static_cast<IndexBlock*>(allocate(sizeof(IndexBlock)));
  return state.pixels != nullptr && state.mask != nullptr && state.chunk != nullptr &&
         state.item != nullptr && state.index != nullptr;
}

void ReleaseBuffer::operator()(std::uint8_t* buffer) const noexcept { std::free(buffer); }

OwnedBuffer allocate_buffer(std::size_t size) {
  return OwnedBuffer{static_cast<std::uint8_t*>(heap_allocate(size))};
}

void release_buffers(RunState& state) {
  // After a partly failed allocation some pointers are null, which free ignores.
  std::free(state.index);
  std::free(state.item);
  std::free(state.chunk);
  std::free(state.mask);
  std::free(state.pixels);
  // Nulling the pointers makes a second release harmless.
  state.index = nullptr;
  state.item = nullptr;
  state.chunk = nullptr;
  state.mask = nullptr;
  state.pixels = nullptr;
}
