// Bytes in memory as a ByteSource: for the archives that pack builds before it writes them, and
// for the tests and fuzz targets.
#pragma once

#include <algorithm>
#include <cstring>
#include <span>

#include "base/byte_source.h"

namespace memory_source_detail {
inline std::size_t read(const void* context, std::int64_t offset, std::uint8_t* buffer,
                        std::size_t size) {
  const auto& bytes = *static_cast<const std::span<const std::uint8_t>*>(context);
  if (offset < 0 || static_cast<std::uint64_t>(offset) >= bytes.size()) return 0;
  const std::size_t count = std::min(size, bytes.size() - static_cast<std::size_t>(offset));
  std::memcpy(buffer, bytes.data() + offset, count);
  return count;
}
}  // namespace memory_source_detail

// The source reads `bytes`, a span that must outlive it (the span itself, not only its bytes).
[[nodiscard]] inline ByteSource memory_source(const std::span<const std::uint8_t>& bytes) {
  return ByteSource{memory_source_detail::read, &bytes, static_cast<std::int64_t>(bytes.size())};
}
