/*
 * Turns the calling thread's last Windows error into a short lower-case phrase for use in a
 * message. Common codes get fixed words; the rest get the system's English text as UTF-8, trimmed,
 * or the bare number when there is none. It has to be called straight after the failing call,
 * before another one replaces the code.
 */
#include "platform/system_error.h"

#include <windows.h>

#include "platform/ascii.h"

namespace {

std::string narrow(const wchar_t* text, int length) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

std::string last_system_error() {
  const DWORD error = GetLastError();
  // The common ones in the words the POSIX build uses, so that messages read the same.
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "no such file or folder";
    case ERROR_ACCESS_DENIED:
      return "permission denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "no space left on device";
    case ERROR_WRITE_PROTECT:
      return "read-only file system";
    default:
      break;
  }
  wchar_t* text = nullptr;
  // The system allocates the buffer and stores its address in `text`, hence the cast and the
  // LocalFree below. Where no English text can be had, the length is 0 and the number is reported.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = length > 0 ? narrow(text, static_cast<int>(length)) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!out.empty() &&
         (out.back() == '\n' || out.back() == '\r' || out.back() == '.' || out.back() == ' ')) {
    out.pop_back();
  }
  if (out.empty()) return "system error " + std::to_string(error);
  return lower_first_ascii(out);
}
