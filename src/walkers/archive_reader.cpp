#include "walkers/archive_reader.h"

#include <algorithm>

std::size_t read_range(const ByteSource& archive, std::int64_t start, std::int64_t length,
                       std::uint8_t* buffer, std::size_t capacity) {
  if (start < 0 || length <= 0) return 0;
  const std::size_t wanted =
      static_cast<std::uint64_t>(length) < capacity ? static_cast<std::size_t>(length) : capacity;
  return read_at(archive, start, buffer, wanted);
}

ItemBytes clip_item(std::uint32_t offset, std::uint32_t size, std::size_t available,
                    std::size_t capacity) {
  if (offset >= available) return {0, 0};
  const std::size_t within = std::min<std::size_t>(size, available - offset);
  return {offset, std::min(within, capacity)};
}
