// Where the bitmap writers put their bytes: a write function and its context, plus a sticky
// "failed" flag. A file sink gathers the bytes in a buffer of the caller's and writes them to an
// output file in large blocks; a test can pass a sink that collects the bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/output_file.h"

// Writes all `size` bytes or returns false.
using SinkWriteFn = bool (*)(void* context, const void* data, std::size_t size);

struct ByteSink {
  SinkWriteFn write = nullptr;
  void* context = nullptr;
  bool failed = false;  // once set, every further write is skipped
};

// An output file with a buffer in front of it.
struct BufferedFile {
  OutputFile file;
  std::uint8_t* buffer;
  std::size_t capacity;
  std::size_t used = 0;
};

// A sink that appends to `target`: small writes gather in its buffer, and each full buffer,
// like any write at least as large as the buffer, goes to the file in one piece.
[[nodiscard]] ByteSink file_sink(BufferedFile& target);

// A sink that appends to `bytes` in memory.
[[nodiscard]] ByteSink vector_sink(std::vector<std::uint8_t>& bytes);

// Writes what is still in the buffer; false when that fails.
[[nodiscard]] bool flush_buffered_file(BufferedFile& target);

void sink_write(ByteSink& sink, const void* data, std::size_t size);
void sink_write_zeros(ByteSink& sink, std::size_t count);

// Append the low 16 bits of `value`, low byte first (2 bytes).
void write_le16(ByteSink& sink, std::uint32_t value);
// Append `value`, least significant byte first (4 bytes).
void write_le32(ByteSink& sink, std::int32_t value);
