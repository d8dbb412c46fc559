#include "platform/output_file.h"

#include <windows.h>

#include <limits>

namespace {

HANDLE handle_of(OutputFile file) { return reinterpret_cast<HANDLE>(file.handle); }

}  // namespace

bool create_output_file(const std::string& path, OutputFile& file) {
  // As a C stream opened with "wb": create, or empty what is there.
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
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

bool close_output_file(OutputFile file) { return CloseHandle(handle_of(file)) != 0; }
