// The system's calls of a set's commit (file_set.h). The interruption handler runs on the thread
// that commits (the only one at that moment), so a step keeps it out by blocking the signals.
#include "platform/file_set.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool exists(const char* path) {
  struct stat status {};
  return lstat(path, &status) == 0;
}

bool rename_new(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  // A file system without the exclusive rename: asked first, then renamed.
  if (exists(to)) {
    errno = EEXIST;
    return false;
  }
  return rename(from, to) == 0;
}

bool rename_over(const char* from, const char* to) { return rename(from, to) == 0; }

void remove(const char* path) { unlink(path); }

// A folder can't be replaced by a file; anything else can, whatever its permissions.
bool not_replaceable(const char* path) {
  struct stat status {};
  return lstat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool close_file(OutputFile& file) {
  const bool closed = ::close(static_cast<int>(file.handle)) == 0;
  file.handle = -1;
  return closed;
}

sigset_t held;
sigset_t before;

void begin_step() {
  sigemptyset(&held);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &before);
}

void end_step() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }

constexpr FileSetCalls CALLS = {rename_new,      rename_over, remove,     exists,
                                not_replaceable, close_file,  begin_step, end_step};

}  // namespace

const FileSetCalls& system_file_set_calls() { return CALLS; }
