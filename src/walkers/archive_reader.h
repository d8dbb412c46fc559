// Reading stretches of the archive and the clipping of an
// item to what was read. Nothing here trusts a length from the archive: every read and copy is
// bounded by the buffer it fills and by the bytes that actually arrived.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/byte_source.h"

// Reads `length` bytes from byte `start` of `archive` into `buffer`, but never more than
// `capacity`, and fewer where the archive ends. A length of 0 or less, or a negative start,
// reads nothing. Returns the number of bytes read.
[[nodiscard]] std::size_t read_range(const ByteSource& archive, std::int64_t start,
                                     std::int64_t length, std::uint8_t* buffer,
                                     std::size_t capacity);

// The number of bytes read_range would read from a source that gives every byte it holds.
[[nodiscard]] std::size_t range_extent(const ByteSource& archive, std::int64_t start,
                                       std::int64_t length, std::size_t capacity);

// Reads the range as read_range does when `read` is true; otherwise reads nothing and returns
// its extent.
[[nodiscard]] std::size_t read_or_measure_range(bool read, const ByteSource& archive,
                                                std::int64_t start, std::int64_t length,
                                                std::uint8_t* buffer, std::size_t capacity);

// The bytes of an item that can be used: the part of [offset, offset + size) that lies within
// the `available` bytes read, at most `capacity` long. An item that begins at or past the end
// of what was read has size 0.
struct ItemBytes {
  std::size_t offset;
  std::size_t size;
};
[[nodiscard]] ItemBytes clip_item(std::uint32_t offset, std::uint32_t size, std::size_t available,
                                  std::size_t capacity);
