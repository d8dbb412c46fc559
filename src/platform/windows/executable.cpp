// The module file name of the process: the full path of the .exe, whatever was typed to start
// it, in UTF-8.
#include "platform/executable.h"

#include <windows.h>

#include <string>

#include "platform/windows/wide.h"

std::string executable_path(const char*) {
  // Grow the buffer until the name fits; GetModuleFileNameW fills it completely when it is cut.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(path.size());
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), size);
    if (length == 0) return {};
    if (length < size) {
      path.resize(length);
      // A program started from a long path may be given its name with the \\?\ prefix; the
      // folder is the same without it.
      if (path.starts_with(L"\\\\?\\UNC\\")) {
        path.replace(0, 8, L"\\\\");
      } else if (path.starts_with(L"\\\\?\\")) {
        path.erase(0, 4);
      }
      return narrow(path);
    }
    if (path.size() >= 32768) return {};  // longer than any Windows path
    path.resize(path.size() * 2);
  }
}
