// Where the bitmap writers put their bytes: a write function and its context, plus a sticky
// "failed" flag. A file sink writes to an open FILE*; a test can pass a sink that collects the
// bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Writes all `size` bytes or returns false.
using SinkWriteFn = bool (*)(void* context, const void* data, std::size_t size);

struct ByteSink {
  SinkWriteFn write = nullptr;
  void* context = nullptr;
  bool failed = false;  // once set, every further write is skipped
};

// A sink that appends to `file` with std::fwrite.
[[nodiscard]] ByteSink file_sink(std::FILE* file);

void sink_write(ByteSink& sink, const void* data, std::size_t size);
void sink_write_zeros(ByteSink& sink, std::size_t count);

// Append the low 16 bits of `value`, low byte first (2 bytes).
void write_le16(ByteSink& sink, std::uint32_t value);
// Append `value`, least significant byte first (4 bytes).
void write_le32(ByteSink& sink, std::int32_t value);
