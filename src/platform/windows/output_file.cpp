#include "platform/output_file.h"

#include <windows.h>

#include <limits>

#include "platform/interrupt.h"
#include "platform/temporary_file.h"
#include "platform/windows/wide.h"

namespace {

HANDLE handle_of(OutputFile file) { return reinterpret_cast<HANDLE>(file.handle); }

// Removes the temporary file and frees its slot.
void remove_temporary(OutputFile& file) {
  DeleteFileW(windows_path(in_flight_path(file.slot)).c_str());
  release_in_flight_slot(file.slot);
  file.slot = -1;
}

bool close_handle(OutputFile& file) {
  const bool closed = CloseHandle(handle_of(file)) != 0;
  file.handle = -1;
  return closed;
}

// What CreateFile with CREATE_ALWAYS refuses to replace: a folder or a read-only file.
bool not_replaceable(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(windows_path(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

// CREATE_NEW: a new file or nothing. FILE_SHARE_DELETE lets the console control handler, on a
// thread of its own, remove the file while it is open; FILE_SHARE_READ lets the run read back
// what it wrote (open_temporary_for_reading).
NewFile create_new(const char* path, std::intptr_t& handle) {
  const HANDLE created =
      CreateFileW(windows_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE | FILE_SHARE_READ,
                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (created != INVALID_HANDLE_VALUE) {
    handle = reinterpret_cast<std::intptr_t>(created);
    return NewFile::Created;
  }
  const DWORD error = GetLastError();
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? NewFile::NameTaken
                                                                     : NewFile::Failed;
}

}  // namespace

bool create_temporary_file(const std::string& final_path, OutputFile& file) {
  return create_temporary_with(final_path, PathStyle::Windows, create_new, file);
}

bool close_before_commit(OutputFile& file) {
  if (close_handle(file)) return true;
  remove_temporary(file);
  return false;
}

CommitResult commit_output_file(OutputFile& file, const std::string& final_path) {
  if (file.handle != -1 && !close_handle(file)) {
    remove_temporary(file);
    return CommitResult::Failed;
  }
  // Asked first: MoveFileEx replaces a read-only file on some systems (Wine) and not on others.
  if (not_replaceable(final_path)) {
    remove_temporary(file);
    return CommitResult::NotReplaceable;
  }
  if (!MoveFileExW(windows_path(in_flight_path(file.slot)).c_str(),
                   windows_path(final_path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    remove_temporary(file);
    return CommitResult::Failed;
  }
  release_in_flight_slot(file.slot);
  file.slot = -1;
  return CommitResult::Committed;
}

std::intptr_t hold_file_at(const std::string& /*path*/) { return -1; }

void release_file_hold(std::intptr_t /*hold*/) {}

void discard_output_file(OutputFile& file) {
  if (file.handle != -1) close_handle(file);
  if (file.slot >= 0) remove_temporary(file);
}

bool create_output_file(const std::string& path, OutputFile& file) {
  // As a C stream opened with "wb": create, or empty what is there.
  const HANDLE handle = CreateFileW(windows_path(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  file.handle = reinterpret_cast<std::intptr_t>(handle);
  return true;
}

bool write_output_file(OutputFile file, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD chunk = size < std::numeric_limits<DWORD>::max()
                            ? static_cast<DWORD>(size)
                            : std::numeric_limits<DWORD>::max();
    DWORD written = 0;
    if (!WriteFile(handle_of(file), bytes, chunk, &written, nullptr) || written == 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

bool write_output_file_at(OutputFile file, std::int64_t offset, const void* data,
                          std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD chunk = size < std::numeric_limits<DWORD>::max()
                            ? static_cast<DWORD>(size)
                            : std::numeric_limits<DWORD>::max();
    // On a handle opened for synchronous writing, the offset of an OVERLAPPED says where.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD written = 0;
    if (!WriteFile(handle_of(file), bytes, chunk, &written, &at) || written == 0) return false;
    bytes += written;
    offset += written;
    size -= written;
  }
  return true;
}

bool close_output_file(OutputFile file) { return CloseHandle(handle_of(file)) != 0; }
