// The working buffers of a run for the tests, the benchmarks and the fuzz checks: each at the
// run's real size and an exactly sized heap block of its own, so that AddressSanitizer reports
// a read or a write one byte past any of them; and a run state that points at them.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "base/run_state.h"
#include "codec/decoder.h"

// What every buffer holds at first, so that a test can see which bytes were written.
inline constexpr std::uint8_t CANARY = 0xEE;

struct RunBuffers {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(PIXELS_SIZE, CANARY);
  std::vector<std::uint8_t> mask = std::vector<std::uint8_t>(MASK_SIZE, CANARY);
  std::vector<std::uint8_t> chunk = std::vector<std::uint8_t>(CHUNK_SIZE, CANARY);
  std::vector<std::uint8_t> item = std::vector<std::uint8_t>(ITEM_SIZE, CANARY);
  std::unique_ptr<IndexBlock> index = std::make_unique<IndexBlock>();
  RunState state;

  RunBuffers() {
    std::memset(index->bytes, CANARY, INDEX_BLOCK_SIZE);
    state.pixels = pixels.data();
    state.mask = mask.data();
    state.chunk = chunk.data();
    state.item = item.data();
    state.index = index.get();
  }
  RunBuffers(const RunBuffers&) = delete;
  RunBuffers& operator=(const RunBuffers&) = delete;

  // Fills every buffer with `byte`.
  void fill(std::uint8_t byte) {
    for (std::vector<std::uint8_t>* buffer : {&pixels, &mask, &chunk, &item}) {
      std::memset(buffer->data(), byte, buffer->size());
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
    return {pixels.begin(), pixels.begin() + std::size_t(state.width) * state.height};
  }
  std::vector<std::uint8_t> markers(std::size_t count) const {
    return {mask.begin(), mask.begin() + count};
  }
};
