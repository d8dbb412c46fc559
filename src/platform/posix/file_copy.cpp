// Linux copies between two files inside the kernel (copy_file_range); where it declines the
// pair (other file systems, an older kernel), the bytes go through a buffer.
#include "platform/file_copy.h"

#include <unistd.h>

#include <cerrno>

CopyResult copy_file_part(const InputFile& in, std::int64_t from, std::int64_t length,
                          OutputFile out) {
  CopyResult result;
  const int source = static_cast<int>(in.handle);
  const int target = static_cast<int>(out.handle);
  while (result.copied < length) {
    loff_t offset = from + result.copied;
    // The output's own position: the bytes go onto its end, as write_output_file's do.
    const ssize_t got = copy_file_range(source, &offset, target, nullptr,
                                        static_cast<std::size_t>(length - result.copied), 0);
    if (got > 0) {
      result.copied += got;
      continue;
    }
    if (got == 0) return result;  // the input ends here
    if (errno == EINTR) continue;
    // Declined for this pair of files, or failed: the buffer copy goes on from here and meets
    // any real failure of reading or writing itself.
    const CopyResult rest =
        copy_file_part_in_pieces(in, from + result.copied, length - result.copied, out);
    return {result.copied + rest.copied, rest.write_failed};
  }
  return result;
}
