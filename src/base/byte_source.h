// Where an archive's bytes come from: an open file, or one file's extent inside a disc image.
// The walkers read only through it, so they never know which. Reads are positioned (no shared
// file position), so several threads may read one source at once.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads up to `size` bytes from byte `offset` of the source into `buffer` and returns how many
// arrived: fewer where the source ends, none at or past its end, for a negative offset or on a
// read error.
using ReadAtFn = std::size_t (*)(const void* context, std::int64_t offset, std::uint8_t* buffer,
                                 std::size_t size);

struct ByteSource {
  ReadAtFn read = nullptr;
  const void* context = nullptr;  // the source's own state, untouched by its readers
  std::int64_t size = 0;          // bytes in all
};

[[nodiscard]] inline std::size_t read_at(const ByteSource& source, std::int64_t offset,
                                         std::uint8_t* buffer, std::size_t size) {
  if (offset < 0 || size == 0) return 0;
  return source.read(source.context, offset, buffer, size);
}
