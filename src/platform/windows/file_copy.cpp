// Windows has no copy of part of a file into another: the bytes go through a buffer.
#include "platform/file_copy.h"

CopyResult copy_file_part(const InputFile& in, std::int64_t from, std::int64_t length,
                          OutputFile out) {
  return copy_file_part_in_pieces(in, from, length, out);
}
