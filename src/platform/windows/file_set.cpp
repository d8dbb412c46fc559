// The system's calls of a set's commit (file_set.h). The console's control handler runs on a
// thread of its own while the commit goes on: a step holds a lock that the handler takes, and
// keeps, before it puts anything back.
#include "platform/file_set.h"

#include <windows.h>

#include "platform/windows/file_set_steps.h"
#include "platform/windows/wide.h"

namespace {

SRWLOCK step_lock = SRWLOCK_INIT;

bool exists(const char* path) {
  return GetFileAttributesW(windows_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool rename_new(const char* from, const char* to) {
  return MoveFileExW(windows_path(from).c_str(), windows_path(to).c_str(), 0) != 0;
}

bool rename_over(const char* from, const char* to) {
  return MoveFileExW(windows_path(from).c_str(), windows_path(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING) != 0;
}

void remove(const char* path) { DeleteFileW(windows_path(path).c_str()); }

// A folder, or a read-only file: one moved aside could not be deleted once the new one is in.
bool not_replaceable(const char* path) {
  const DWORD attributes = GetFileAttributesW(windows_path(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

bool close_file(OutputFile& file) {
  const bool closed = CloseHandle(reinterpret_cast<HANDLE>(file.handle)) != 0;
  file.handle = -1;
  return closed;
}

void begin_step() { AcquireSRWLockExclusive(&step_lock); }

void end_step() { ReleaseSRWLockExclusive(&step_lock); }

constexpr FileSetCalls CALLS = {rename_new,      rename_over, remove,     exists,
                                not_replaceable, close_file,  begin_step, end_step};

}  // namespace

const FileSetCalls& system_file_set_calls() { return CALLS; }

// The handler's way in: the step under way ends, and no other begins.
void stop_file_set_steps() { AcquireSRWLockExclusive(&step_lock); }
