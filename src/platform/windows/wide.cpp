#include "platform/windows/wide.h"

#include <windows.h>

namespace {

// Without the prefix a path must stay below MAX_PATH (260, its terminating zero included), and
// a folder's below 248, so that an 8.3 name still fits behind it; from there on the prefix is
// used.
constexpr std::size_t LONGEST_PLAIN_PATH = 247;

bool has_prefix(std::wstring_view path) {
  return path.size() >= 4 && path[0] == L'\\' && path[1] == L'\\' &&
         (path[2] == L'?' || path[2] == L'.') && path[3] == L'\\';
}

// The absolute form of `path`, "/" turned into "\" and "." and ".." resolved; empty on failure.
std::wstring full_path(const std::wstring& path) {
  std::wstring full(path.size() + MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(full.size());
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0) return {};
    if (length < size) {
      full.resize(length);
      return full;
    }
    full.resize(length);  // too small: `length` counts the terminating zero
  }
}

}  // namespace

std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::wstring windows_path(std::string_view utf8) {
  std::wstring path = widen(utf8);
  if (path.size() <= LONGEST_PLAIN_PATH || has_prefix(path)) return path;
  std::wstring full = full_path(path);
  if (full.empty() || has_prefix(full)) return path;
  if (full.size() >= 2 && full[0] == L'\\' && full[1] == L'\\') {
    return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share\... as \\?\UNC\server\share\...
  }
  return L"\\\\?\\" + full;
}
