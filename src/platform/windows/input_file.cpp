/*
 * Opens a disc file for reading, reads from it at given offsets and closes it again. Opening
 * stores the handle and size only after every check has passed, so a failed open leaves the
 * InputFile as it was. Reads keep no position in it.
 */
#include "platform/input_file.h"

#include <windows.h>

#include <limits>

#include "platform/windows/wide.h"

namespace {

HANDLE handle_of(const InputFile& file) { return reinterpret_cast<HANDLE>(file.handle); }

// Gives back false so that a failing caller can set the reason and return in one statement;
// `error` may be null.
bool fail(InputFileError* error, std::string reason) {
  if (error != nullptr) error->reason = std::move(reason);
  return false;
}

std::string reason_of(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "no such file";
    case ERROR_ACCESS_DENIED:
      return "permission denied";
    default:
      return "system error " + std::to_string(code);
  }
}

}  // namespace

bool open_input_file(const std::string& path, InputFile& file, InputFileError* error) {
  const HANDLE handle =
      CreateFileW(windows_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(error, reason_of(GetLastError()));
  // Only a file on a disc: not a pipe, a console or a device.
  LARGE_INTEGER size{};
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
    CloseHandle(handle);
    return fail(error, "not a regular file");
  }
  file.handle = reinterpret_cast<std::intptr_t>(handle);
  file.size = size.QuadPart;
  return true;
}

std::size_t read_input_file_at(const InputFile& file, std::int64_t offset, std::uint8_t* buffer,
                               std::size_t size) {
  if (offset < 0) return 0;
  std::size_t done = 0;
  while (done < size) {
    // Each read names its own offset, so threads sharing the handle don't disturb each other.
    OVERLAPPED at{};
    // The 64-bit position goes out in two halves: 0x100000010 gives OffsetHigh 1 and Offset 0x10.
    const std::uint64_t position = static_cast<std::uint64_t>(offset) + done;
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const std::size_t left = size - done;
    // ReadFile counts in 32 bits, so a larger request takes several rounds.
    const DWORD chunk = left < std::numeric_limits<DWORD>::max()
                            ? static_cast<DWORD>(left)
                            : std::numeric_limits<DWORD>::max();
    DWORD got = 0;
    // End of file and a failed read both stop here; the caller sees only a count below `size`.
    if (!ReadFile(handle_of(file), buffer + done, chunk, &got, &at) || got == 0) break;
    done += got;
  }
  return done;
}

void close_input_file(InputFile& file) {
  // -1 marks a closed file, which makes a second close harmless.
  if (file.handle == -1) return;
  CloseHandle(handle_of(file));
  file.handle = -1;
}
