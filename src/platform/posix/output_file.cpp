#include "platform/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// As a C stream opened with "wb" would create it: the user's umask decides.
constexpr mode_t NEW_FILE_MODE = 0666;

}  // namespace

bool create_output_file(const std::string& path, OutputFile& file) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, NEW_FILE_MODE);
  if (fd < 0) return false;
  file.handle = fd;
  return true;
}

bool write_output_file(OutputFile file, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(static_cast<int>(file.handle), bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool close_output_file(OutputFile file) { return ::close(static_cast<int>(file.handle)) == 0; }
