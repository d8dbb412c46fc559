// File names on Windows: the file system ignores letter case, so names are used as spelled.
// Paths are UTF-8 inside the program and UTF-16 at the system's wide calls.
#include "platform/files.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/shift_jis.h"
#include "platform/system_error.h"
#include "platform/windows/wide.h"

namespace {

constexpr UINT SHIFT_JIS = 932;

// Stands for a byte that doesn't convert, as on POSIX.
constexpr char REPLACEMENT = '_';

// Single bytes that Windows' table of code page 932 maps to private or control characters but
// that are no Shift-JIS text: they don't convert, as on POSIX, so a disc gives the same names on
// both systems.
bool is_unassigned_single(std::uint8_t b) { return b == 0x80 || b == 0xA0 || b >= 0xFD; }

// The one character of `sjis` at `at`, `width` bytes, in UTF-16; empty when it doesn't convert.
std::wstring convert_character(std::string_view sjis, std::size_t at, std::size_t width) {
  wchar_t wide[4];
  const int length = MultiByteToWideChar(SHIFT_JIS, MB_ERR_INVALID_CHARS, sjis.data() + at,
                                         static_cast<int>(width), wide, 4);
  if (length <= 0) return {};
  return std::wstring(wide, static_cast<std::size_t>(length));
}

std::string system_reason(DWORD code) {
  switch (code) {
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
      return "no such folder";
    case ERROR_ACCESS_DENIED:
      return "permission denied";
    case ERROR_WRITE_PROTECT:
      return "write-protected";
    case ERROR_DISK_FULL:
      return "disc full";
    default:
      return "system error " + std::to_string(code);
  }
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The position after `count` more components of `path` from `at`, each with its separator.
std::size_t skip_components(const std::string& path, std::size_t at, int count) {
  for (int part = 0; part < count && at < path.size(); ++part) {
    while (at < path.size() && !is_separator(path[at])) ++at;
    if (at < path.size()) ++at;
  }
  return at;
}

// Where the first folder that can be created begins: past "C:\", past "\\server\share\" or
// "\\?\C:\" or "\\?\UNC\server\share\", and at 0 for a relative path.
std::size_t first_creatable(const std::string& path) {
  std::size_t at = 0;
  if (path.size() >= 4 && is_separator(path[0]) && is_separator(path[1]) &&
      (path[2] == '?' || path[2] == '.') && is_separator(path[3])) {
    at = 4;  // a \\?\ path: what follows is a drive or UNC\server\share
    if (path.compare(at, 4, "UNC\\") == 0) return skip_components(path, at + 4, 2);
  } else if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    return skip_components(path, 2, 2);  // neither server nor share can be created
  }
  if (path.size() >= at + 2 && path[at + 1] == ':') at += 2;  // a drive
  while (at < path.size() && is_separator(path[at])) ++at;
  return at;
}

}  // namespace

std::string find_in_directory(const std::string& directory, std::string_view name) {
  std::string path = directory;
  path.append(name);
  return path;
}

std::string file_name_from_sjis(std::string_view sjis) {
  // One character at a time, so that a byte that doesn't convert costs only itself: the
  // replacement for it, and the conversion goes on at the next byte.
  std::wstring wide;
  for (std::size_t i = 0; i < sjis.size();) {
    const auto b = static_cast<std::uint8_t>(sjis[i]);
    const std::size_t width = is_sjis_lead_byte(b) && i + 1 < sjis.size() ? 2 : 1;
    std::wstring character;
    if (b == 0) {
      character = L"_";
    } else if (!is_unassigned_single(b)) {
      character = convert_character(sjis, i, width);
    }
    if (character.empty() || character == L"/") {
      wide.push_back(REPLACEMENT);
      i += 1;
    } else {
      wide += character;
      i += width;
    }
  }
  return narrow(wide);
}

bool is_directory(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(windows_path(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool create_directories(const std::string& path, std::string& reason,
                        std::vector<std::size_t>* made) {
  if (path.empty()) {
    reason = "empty path";
    return false;
  }
  for (std::size_t end = first_creatable(path); end < path.size();) {
    while (end < path.size() && !is_separator(path[end])) ++end;
    const std::string folder = path.substr(0, end);
    if (!CreateDirectoryW(windows_path(folder).c_str(), nullptr)) {
      const DWORD error = GetLastError();
      if (!is_directory(folder)) {
        reason = error == ERROR_ALREADY_EXISTS ? "not a folder: " + folder : system_reason(error);
        return false;
      }
    } else if (made != nullptr) {
      made->push_back(folder.size());
    }
    while (end < path.size() && is_separator(path[end])) ++end;
  }
  if (is_directory(path)) return true;
  reason = "not a folder: " + path;
  return false;
}

std::vector<std::string> list_directory(const std::string& path) {
  std::vector<std::string> names;
  std::string pattern = path.empty() ? "." : path;
  if (!is_separator(pattern.back()) && pattern.back() != ':') pattern.push_back('\\');
  pattern.push_back('*');
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW(windows_path(pattern).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(narrow(name));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// The file or folder at `path`, links followed, opened only to be looked at; or
// INVALID_HANDLE_VALUE. Opening a folder needs FILE_FLAG_BACKUP_SEMANTICS; no access is asked,
// so nothing of it is read and a FIFO or device never waits.
HANDLE open_to_look_at(const std::string& path) {
  return CreateFileW(windows_path(path).c_str(), 0,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool ascii_equal_ignoring_case(char a, char b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return lower(a) == lower(b) || (is_separator(a) && is_separator(b));
}

// What the system knows of the file or folder at `path`, through a handle that asks for no
// access (so that a file another program has open still answers).
bool file_information(const std::string& path, BY_HANDLE_FILE_INFORMATION& information) {
  const HANDLE handle = CreateFileW(windows_path(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  return known;
}

}  // namespace

PathKind path_kind(const std::string& path) {
  const HANDLE handle = open_to_look_at(path);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                   error == ERROR_INVALID_NAME
               ? PathKind::Missing
               : PathKind::File;
  }
  PathKind kind = PathKind::Other;
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &information)) {
    kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder
                                                                          : PathKind::File;
  }
  CloseHandle(handle);
  return kind;
}

bool is_link(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(windows_path(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::string resolved_path(const std::string& path) {
  const HANDLE handle = open_to_look_at(path.empty() ? "." : path);
  if (handle == INVALID_HANDLE_VALUE) return {};
  std::wstring final_path(MAX_PATH, L'\0');
  DWORD length = 0;
  for (;;) {
    length = GetFinalPathNameByHandleW(handle, final_path.data(),
                                       static_cast<DWORD>(final_path.size()), VOLUME_NAME_DOS);
    if (length < final_path.size()) break;
    final_path.resize(length + 1);  // too short: `length` is the room it needs
  }
  CloseHandle(handle);
  if (length == 0) return {};
  final_path.resize(length);
  std::string out = narrow(final_path);
  if (out.starts_with("\\\\?\\UNC\\")) return "\\\\" + out.substr(8);
  if (out.starts_with("\\\\?\\")) return out.substr(4);
  return out;
}

bool path_is_within(const std::string& folder, const std::string& inner) {
  if (folder.empty() || inner.size() < folder.size()) return false;
  for (std::size_t i = 0; i < folder.size(); ++i) {
    if (!ascii_equal_ignoring_case(folder[i], inner[i])) return false;
  }
  return inner.size() == folder.size() || is_separator(folder.back()) ||
         is_separator(inner[folder.size()]);
}

bool is_file(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(windows_path(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool same_file(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  return file_information(a, first) && file_information(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

void remove_file(const std::string& path) { DeleteFileW(windows_path(path).c_str()); }

void remove_empty_folder(const std::string& path) { RemoveDirectoryW(windows_path(path).c_str()); }

std::int64_t file_size_of(const std::string& path, std::string& reason) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(windows_path(path).c_str(), GetFileExInfoStandard, &data)) {
    reason = last_system_error();
    return -1;
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    reason = "not a regular file";
    return -1;
  }
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                   data.nFileSizeLow);
}

bool file_stamp_of(const std::string& path, FileStamp& stamp, std::string& reason) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(windows_path(path).c_str(), GetFileExInfoStandard, &data)) {
    reason = last_system_error();
    return false;
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    reason = "not a regular file";
    return false;
  }
  // FILETIME counts 100 ns steps since 1601.
  constexpr std::int64_t STEPS_FROM_1601_TO_1970 = 116'444'736'000'000'000;
  const auto steps = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
      data.ftLastWriteTime.dwLowDateTime);
  stamp.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                         data.nFileSizeLow);
  stamp.written_ns = (steps - STEPS_FROM_1601_TO_1970) * 100;
  return true;
}

std::string absolute_path(const std::string& path) {
  const std::wstring wide = widen(path);
  const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  if (written == 0 || written >= length) return path;
  full.resize(written);
  return narrow(full);
}

bool entry_exists(const std::string& path) {
  return GetFileAttributesW(windows_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Windows takes "." and ".." out of a path by its spelling before it looks at any folder: the
// absolute form is where the path ends.
std::string existing_target_of(const std::string& path) {
  const std::string full = absolute_path(path);
  return entry_exists(full) ? full : std::string();
}
