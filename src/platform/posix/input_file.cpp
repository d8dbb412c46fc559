/*
 * Opens regular files for reading and reads them at given offsets. open_input_file fills the
 * InputFile only on success; reads then use its handle until close_input_file sets it to -1. Reads
 * go through pread, so they neither use nor move the descriptor's own position.
 */
#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string reason_of(int error_number) {
  switch (error_number) {
    case ENOENT:
      return "no such file";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EISDIR:
      return "is a folder";
    default:
      return std::strerror(error_number);
  }
}

// Returns false so that a caller can report and leave in one statement; `error` may be null.
bool fail(InputFileError* error, std::string reason) {
  if (error != nullptr) error->reason = std::move(reason);
  return false;
}

}  // namespace

bool open_input_file(const std::string& path, InputFile& file, InputFileError* error) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(error, reason_of(errno));
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    // If fstat failed, the zeroed status yields "not a regular file".
    const bool folder = S_ISDIR(status.st_mode);
    close(fd);
    return fail(error, folder ? "is a folder" : "not a regular file");
  }
  // A regular file never blocks anyway; reads behave as plain blocking reads from here on.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  file.handle = fd;
  file.size = status.st_size;
  return true;
}

// Returns fewer bytes than asked only at the end of the file or on a read error; short reads are
// continued and interrupted ones repeated.
std::size_t read_input_file_at(const InputFile& file, std::int64_t offset, std::uint8_t* buffer,
                               std::size_t size) {
  if (offset < 0) return 0;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(static_cast<int>(file.handle), buffer + done, size - done,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  return done;
}

// A second call does nothing, as the handle is then negative.
void close_input_file(InputFile& file) {
  if (file.handle < 0) return;
  close(static_cast<int>(file.handle));
  file.handle = -1;
}
