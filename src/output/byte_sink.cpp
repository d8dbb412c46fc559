#include "output/byte_sink.h"

namespace {

bool write_to_file(void* context, const void* data, std::size_t size) {
  return std::fwrite(data, 1, size, static_cast<std::FILE*>(context)) == size;
}

}  // namespace

ByteSink file_sink(std::FILE* file) { return ByteSink{write_to_file, file, false}; }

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
