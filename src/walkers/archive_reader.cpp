#include "walkers/archive_reader.h"

#include <algorithm>
#include <limits>

std::size_t read_range(std::FILE* archive, std::int64_t start, std::int64_t length,
                       std::uint8_t* buffer, std::size_t capacity) {
  // Offsets come from 16-bit sector numbers, so they fit in a long on every platform.
  if (start < 0 || start > std::numeric_limits<long>::max()) return 0;
  if (std::fseek(archive, static_cast<long>(start), SEEK_SET) != 0) return 0;
  if (length <= 0) return 0;
  const std::size_t wanted =
      static_cast<std::uint64_t>(length) < capacity ? static_cast<std::size_t>(length) : capacity;
  return std::fread(buffer, 1, wanted, archive);
}

ItemBytes clip_item(std::uint32_t offset, std::uint32_t size, std::size_t available,
                    std::size_t capacity) {
  if (offset >= available) return {0, 0};
  const std::size_t within = std::min<std::size_t>(size, available - offset);
  return {offset, std::min(within, capacity)};
}
