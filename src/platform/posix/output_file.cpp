#include "platform/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/interrupt.h"
#include "platform/temporary_file.h"

namespace {

// As a C stream opened with "wb" would create it: the user's umask decides.
constexpr mode_t NEW_FILE_MODE = 0666;

// Removes the temporary file and frees its slot.
void remove_temporary(OutputFile& file) {
  ::unlink(in_flight_path(file.slot));
  release_in_flight_slot(file.slot);
  file.slot = -1;
}

bool close_handle(OutputFile& file) {
  const bool closed = ::close(static_cast<int>(file.handle)) == 0;
  file.handle = -1;
  return closed;
}

// O_EXCL creates a new file or fails; it never opens a link or anything else that is there.
NewFile create_new(const char* path, std::intptr_t& handle) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, NEW_FILE_MODE);
  if (fd >= 0) {
    handle = fd;
    return NewFile::Created;
  }
  return errno == EEXIST || errno == EINTR ? NewFile::NameTaken : NewFile::Failed;
}

}  // namespace

bool create_temporary_file(const std::string& final_path, OutputFile& file) {
  return create_temporary_with(final_path, PathStyle::Posix, create_new, file);
}

bool close_before_commit(OutputFile& file) {
#ifdef __linux__
  // The file's way to the disc starts here, on the writer's thread: renaming it over an older
  // file would otherwise make the file system allocate and start it during the rename.
  ::sync_file_range(static_cast<int>(file.handle), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  if (close_handle(file)) return true;
  remove_temporary(file);
  return false;
}

CommitResult commit_output_file(OutputFile& file, const std::string& final_path) {
  if (file.handle >= 0 && !close_handle(file)) {
    remove_temporary(file);
    return CommitResult::Failed;
  }
  // rename replaces a file, a link or a FIFO under the final name and never writes through it.
  if (std::rename(in_flight_path(file.slot), final_path.c_str()) != 0) {
    const int error = errno;
    remove_temporary(file);
    return error == EISDIR ? CommitResult::NotReplaceable : CommitResult::Failed;
  }
  release_in_flight_slot(file.slot);
  file.slot = -1;
  return CommitResult::Committed;
}

std::intptr_t hold_file_at(const std::string& path) {
#ifdef __linux__
  // O_PATH opens nothing: no FIFO waits, no device hears of it, a link is held as itself.
  return ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
#else
  (void)path;
  return -1;
#endif
}

void release_file_hold(std::intptr_t hold) {
  if (hold >= 0) ::close(static_cast<int>(hold));
}

void discard_output_file(OutputFile& file) {
  if (file.handle >= 0) close_handle(file);
  if (file.slot >= 0) remove_temporary(file);
}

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

bool write_output_file_at(OutputFile file, std::int64_t offset, const void* data,
                          std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written =
        ::pwrite(static_cast<int>(file.handle), bytes, size, static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) return false;
    bytes += written;
    offset += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool close_output_file(OutputFile file) { return ::close(static_cast<int>(file.handle)) == 0; }
