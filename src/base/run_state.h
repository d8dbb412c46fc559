// The one record of state of a run, shared by the driver, the walkers, the decoder and the
// bitmap writers. The driver creates and releases everything in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/index_block.h"

// Buffer sizes. They bound what one run can hold: the pixel buffer also takes a picture's
// colour triples in the half-width true-colour mode; the mask buffer holds one marker byte per
// pixel plus the end sentinel, which limits a picture to fewer than 155,648 pixels; the chunk
// buffer holds one sector range (240 sectors); the item buffer one bundle item or the SSCG
// directory.
inline constexpr std::size_t PIXELS_SIZE = 491520;  // 0x78000
inline constexpr std::size_t MASK_SIZE = 155648;    // 0x26000
inline constexpr std::size_t CHUNK_SIZE = 491520;   // 0x78000
inline constexpr std::size_t ITEM_SIZE = 114688;    // 0x1C000

inline constexpr std::size_t PALETTE_SIZE = 512;  // 256 big-endian colour words

struct RunState {
  std::uint8_t* pixels = nullptr;  // one palette index per pixel, or colour triples
  std::uint8_t* mask = nullptr;    // the decoder's marker bytes
  std::uint8_t* chunk = nullptr;   // one sector range as read from the archive
  std::uint8_t* item = nullptr;    // one bundle item, or the SSCG directory
  IndexBlock* index = nullptr;     // the index block loaded from 1ST.BIN
  std::int32_t width = 0;          // current picture
  std::int32_t height = 0;
  std::uint8_t palette[PALETTE_SIZE] = {};  // as stored in the picture record
  std::string output_dir;                   // with its trailing separator, or empty
  bool truecolour_mode = false;
};

// Something that hands out a buffer of the given size, or nullptr. The default is the heap;
// tests pass their own to watch the order of the requests.
using BufferAllocator = void* (*)(std::size_t size);

// Requests the five buffers in the order pixels, mask, chunk, item, index, and only then tests
// them together. Returns false when any of them is missing (those that were given stay
// allocated and are released by release_buffers).
[[nodiscard]] bool allocate_buffers(RunState& state, BufferAllocator allocate = nullptr);

// Releases the buffers in the reverse order: index, item, chunk, mask, pixels.
void release_buffers(RunState& state);

// The classic run takes its buffers all at once, as above; extract, list, pack and the tests
// take theirs one at a time, from the same heap, each owned.
struct ReleaseBuffer {
  void operator()(std::uint8_t* buffer) const noexcept;
};
using OwnedBuffer = std::unique_ptr<std::uint8_t[], ReleaseBuffer>;

// A buffer of `size` bytes, exactly, from the heap; its bytes are left as they come. Null when
// the heap can't give it.
[[nodiscard]] OwnedBuffer allocate_buffer(std::size_t size);

// The decoder's two buffers, owned: pixels and mask at their run sizes.
struct DecodeBuffers {
  OwnedBuffer pixels = allocate_buffer(PIXELS_SIZE);
  OwnedBuffer mask = allocate_buffer(MASK_SIZE);

  [[nodiscard]] bool complete() const { return pixels && mask; }
  // Points the pixel and mask buffers of `state` at them.
  void lend_to(RunState& state) const {
    state.pixels = pixels.get();
    state.mask = mask.get();
  }
};

// The walk's two buffers, owned: chunk and item at their run sizes.
struct WalkBufferSpace {
  OwnedBuffer chunk = allocate_buffer(CHUNK_SIZE);
  OwnedBuffer item = allocate_buffer(ITEM_SIZE);

  [[nodiscard]] bool complete() const { return chunk && item; }
};
