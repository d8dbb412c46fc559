/*
 * Limits ranges and item positions to what the buffer can hold and what the source contains.
 * read_range fetches the bytes, while range_extent works out the count from the source's size
 * alone, which lets read_or_measure_range choose between them.
 */
#include "walkers/archive_reader.h"

#include <algorithm>

std::size_t read_range(const ByteSource& archive, std::int64_t start, std::int64_t length,
                       std::uint8_t* buffer, std::size_t capacity) {
  if (start < 0 || length <= 0) return 0;
  // Compared as 64 bits before narrowing, so a large length is not cut where size_t is smaller.
  const std::size_t wanted =
      static_cast<std::uint64_t>(length) < capacity ? static_cast<std::size_t>(length) : capacity;
  return read_at(archive, start, buffer, wanted);
}

std::size_t range_extent(const ByteSource& archive, std::int64_t start, std::int64_t length,
                         std::size_t capacity) {
  if (start < 0 || length <= 0 || start >= archive.size) return 0;
  const std::uint64_t wanted =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(length), capacity);
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(wanted, static_cast<std::uint64_t>(archive.size - start)));
}

std::size_t read_or_measure_range(bool read, const ByteSource& archive, std::int64_t start,
                                  std::int64_t length, std::uint8_t* buffer, std::size_t capacity) {
  return read ? read_range(archive, start, length, buffer, capacity)
              : range_extent(archive, start, length, capacity);
}

ItemBytes clip_item(std::uint32_t offset, std::uint32_t size, std::size_t available,
                    std::size_t capacity) {
  // Must precede the unsigned subtraction, which would wrap for an offset past the end. With 1,000
  // bytes available, offset 900 and size 544 leave 100.
  if (offset >= available) return {0, 0};
  const std::size_t within = std::min<std::size_t>(size, available - offset);
  return {offset, std::min(within, capacity)};
}
