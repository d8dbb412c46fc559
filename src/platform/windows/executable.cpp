// The module file name of the process: the full path of the .exe in the ANSI code page,
// whatever was typed to start it.
#include "platform/executable.h"

#include <windows.h>

#include <string>

std::string executable_path(const char*) {
  // Grow the buffer until the name fits; GetModuleFileNameA fills it completely when it is cut.
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(path.size());
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), size);
    if (length == 0) return {};
    if (length < size) {
      path.resize(length);
      return path;
    }
    if (path.size() >= 32768) return {};  // longer than any Windows path
    path.resize(path.size() * 2);
  }
}
