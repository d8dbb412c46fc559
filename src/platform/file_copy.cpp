/*
 * Copies a range between two open files through a buffer of at most 1 MiB, stopping early when a
 * read gives nothing or a write fails; `copied` counts only what was written.
 */
#include "platform/file_copy.h"

#include <algorithm>
#include <vector>

namespace {

// The buffer of a copy in pieces.
constexpr std::int64_t COPY_PIECE = std::int64_t{1} << 20;

}  // namespace

CopyResult copy_file_part_in_pieces(const InputFile& in, std::int64_t from, std::int64_t length,
                                    OutputFile out) {
  CopyResult result;
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min(length, COPY_PIECE)));
  while (result.copied < length) {
    const auto wanted = static_cast<std::size_t>(std::min(length - result.copied, COPY_PIECE));
    // A short read isn't the end: the next round continues behind the bytes that arrived.
    const std::size_t got = read_input_file_at(in, from + result.copied, piece.data(), wanted);
    if (got == 0) break;
    if (!write_output_file(out, piece.data(), got)) {
      result.write_failed = true;
      break;
    }
    result.copied += static_cast<std::int64_t>(got);
  }
  return result;
}
