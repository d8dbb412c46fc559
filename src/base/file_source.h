// An open input file as a ByteSource.
#pragma once

#include "base/byte_source.h"
#include "platform/input_file.h"

namespace file_source_detail {
inline std::size_t read(const void* context, std::int64_t offset, std::uint8_t* buffer,
                        std::size_t size) {
  return read_input_file_at(*static_cast<const InputFile*>(context), offset, buffer, size);
}
}  // namespace file_source_detail

// The source reads `file`, which must stay open (and at the same address) while it is used.
[[nodiscard]] inline ByteSource file_source(const InputFile& file) {
  return ByteSource{file_source_detail::read, &file, file.size};
}
