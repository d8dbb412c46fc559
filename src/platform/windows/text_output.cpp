/*
 * Writes UTF-8 text to standard output or standard error past the C stream. A console gets UTF-16
 * through WriteConsoleW, so its code page plays no part; a file or pipe gets the bytes unchanged.
 * A write that fails or makes no progress ends the output.
 */
#include "platform/text_output.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

HANDLE handle_of(TextStream stream) {
  return GetStdHandle(stream == TextStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// GetConsoleMode fails for a file or a pipe, which is how a redirected stream is told from a
// console.
bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

void write_bytes(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    // At most 1 MiB a call, which fits a DWORD; a short write goes on from the first unwritten
    // byte.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

void write_console(HANDLE handle, std::string_view utf8) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (length <= 0) return;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  const wchar_t* at = wide.data();
  DWORD left = static_cast<DWORD>(wide.size());
  while (left > 0) {
    DWORD written = 0;
    if (!WriteConsoleW(handle, at, left, &written, nullptr) || written == 0) return;
    at += written;
    left -= written;
  }
}

}  // namespace

void write_text(TextStream stream, std::string_view utf8) {
  // What the C stream still buffers must go out first, or it would land after this text.
  std::fflush(stream == TextStream::Output ? stdout : stderr);
  const HANDLE handle = handle_of(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || utf8.empty()) return;
  if (is_console(handle)) {
    write_console(handle, utf8);
  } else {
    write_bytes(handle, utf8);
  }
}

bool is_terminal(TextStream stream) { return is_console(handle_of(stream)); }
