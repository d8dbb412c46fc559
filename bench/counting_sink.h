// A sink that drops the bytes and adds their number to `bytes`, which leaves a writer's own
// work.
#pragma once

#include <cstdint>

#include "output/byte_sink.h"

inline ByteSink counting_sink(std::int64_t& bytes) {
  return ByteSink{[](void* context, const void*, std::size_t size) {
                    *static_cast<std::int64_t*>(context) += static_cast<std::int64_t>(size);
                    return true;
                  },
                  &bytes, false};
}
