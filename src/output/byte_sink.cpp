/*
 * Gives the bitmap writers one way to put out bytes, whether they end in a file or in a vector.
 * The little-endian and zero-fill helpers all go through sink_write, which drops everything after
 * the first failure, so a writer can check `failed` once at the end. A file sink's last bytes stay
 * in its buffer until flush_buffered_file is called, and that result must be checked as well.
 */
#include "output/byte_sink.h"

#include <cstring>

namespace {

bool write_to_file(void* context, const void* data, std::size_t size) {
  BufferedFile& target = *static_cast<BufferedFile*>(context);
  // Flushing first keeps the bytes in order. With a capacity of 100 and 90 used, 10 more still fit
  // and 11 cause a flush.
  if (target.used + size > target.capacity && !flush_buffered_file(target)) return false;
  // The buffer is empty here: such a size has either just flushed it or found it unused.
  if (size >= target.capacity) return write_output_file(target.file, data, size);
  std::memcpy(target.buffer + target.used, data, size);
  target.used += size;
  return true;
}

bool append_to_vector(void* context, const void* data, std::size_t size) {
  auto& bytes = *static_cast<std::vector<std::uint8_t>*>(context);
  const auto* first = static_cast<const std::uint8_t*>(data);
  bytes.insert(bytes.end(), first, first + size);
  return true;
}

}  // namespace

ByteSink vector_sink(std::vector<std::uint8_t>& bytes) {
  return ByteSink{append_to_vector, &bytes, false};
}

ByteSink file_sink(BufferedFile& target) { return ByteSink{write_to_file, &target, false}; }

bool flush_buffered_file(BufferedFile& target) {
  const bool written = write_output_file(target.file, target.buffer, target.used);
  // Emptied even when the write failed, so the same bytes are not tried again.
  target.used = 0;
  return written;
}

void sink_write(ByteSink& sink, const void* data, std::size_t size) {
  if (sink.failed || size == 0) return;
  if (!sink.write(sink.context, data, size)) sink.failed = true;
}

void sink_write_zeros(ByteSink& sink, std::size_t count) {
  static constexpr std::uint8_t ZEROS[16] = {};
  while (count > 0) {
    const std::size_t n = count < sizeof ZEROS ? count : sizeof ZEROS;
    sink_write(sink, ZEROS, n);
    count -= n;
  }
}

void write_le16(ByteSink& sink, std::uint32_t value) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value),
                                 static_cast<std::uint8_t>(value >> 8)};
  sink_write(sink, bytes, sizeof bytes);
}

void write_le32(ByteSink& sink, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
      static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
  sink_write(sink, bytes, sizeof bytes);
}
