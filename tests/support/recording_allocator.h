// A buffer allocator for tests: it writes down the size of every request and fails the one
// numbered `recording_fail_at` (counted from 0; -1 fails none).
#pragma once

#include <cstdlib>
#include <vector>

#include "base/run_state.h"

inline std::vector<std::size_t> recorded_requests;
inline int recording_fail_at = -1;

inline void* recording_allocate(std::size_t size) {
  const int number = static_cast<int>(recorded_requests.size());
  recorded_requests.push_back(size);
  return number == recording_fail_at ? nullptr : std::malloc(size);
}

// The five buffers in the order in which a run asks for them.
inline const std::vector<std::size_t> BUFFERS_IN_ORDER = {PIXELS_SIZE, MASK_SIZE, CHUNK_SIZE,
                                                          ITEM_SIZE, INDEX_BLOCK_SIZE};
