// The working buffers of a run for the tests, the benchmarks and the fuzz checks: each at the
// run's real size and an exactly sized heap block of its own (allocate_buffer), so that
// AddressSanitizer reports a read or a write one byte past any of them; and a run state that
// points at them.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/run_state.h"
#include "codec/decoder.h"

// What every buffer holds at first, so that a test can see which bytes were written.
inline constexpr std::uint8_t CANARY = 0xEE;

struct RunBuffers {
  OwnedBuffer pixels = allocate_buffer(PIXELS_SIZE);
  OwnedBuffer mask = allocate_buffer(MASK_SIZE);
  OwnedBuffer chunk = allocate_buffer(CHUNK_SIZE);
  OwnedBuffer item = allocate_buffer(ITEM_SIZE);
  std::unique_ptr<IndexBlock> index = std::make_unique<IndexBlock>();
  RunState state;

  RunBuffers() {
    fill(CANARY);
    state.pixels = pixels.get();
    state.mask = mask.get();
    state.chunk = chunk.get();
    state.item = item.get();
    state.index = index.get();
  }
  RunBuffers(const RunBuffers&) = delete;
  RunBuffers& operator=(const RunBuffers&) = delete;

  // Fills every buffer with `byte`.
  void fill(std::uint8_t byte) {
    for (const auto& [buffer, size] : {std::pair{pixels.get(), PIXELS_SIZE},
                                       {mask.get(), MASK_SIZE},
                                       {chunk.get(), CHUNK_SIZE},
                                       {item.get(), ITEM_SIZE}}) {
      std::memset(buffer, byte, size);
    }
    std::memset(index->bytes, byte, INDEX_BLOCK_SIZE);
  }

  // Decodes from a copy of exactly `record`, or of its first `size` bytes, so that a read past
  // its end is a read past a heap block. The code of the refusal, or none.
  std::optional<ErrorCode> decode(const std::vector<std::uint8_t>& record) {
    return decode_prefix(record, record.size());
  }
  std::optional<ErrorCode> decode_prefix(const std::vector<std::uint8_t>& record,
                                         std::size_t size) {
    const std::vector<std::uint8_t> copy(record.begin(), record.begin() + size);
    return failure_code(decode_picture(state, copy.data(), copy.size()));
  }

  // The current picture's palette indices, and the first `count` markers.
  std::vector<std::uint8_t> picture() const {
    return {pixels.get(), pixels.get() + std::size_t(state.width) * state.height};
  }
  std::vector<std::uint8_t> markers(std::size_t count) const {
    return {mask.get(), mask.get() + count};
  }
  // Every byte of the pixel buffer and of the mask buffer.
  std::vector<std::uint8_t> all_pixels() const {
    return {pixels.get(), pixels.get() + PIXELS_SIZE};
  }
  std::vector<std::uint8_t> all_markers() const { return markers(MASK_SIZE); }
};
