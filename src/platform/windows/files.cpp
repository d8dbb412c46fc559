// File names on Windows: the file system ignores letter case and its names are ANSI code page
// bytes, so names are used as they are.
#include "platform/files.h"

#include <string>

std::string find_in_directory(const std::string& directory, std::string_view name) {
  std::string path = directory;
  path.append(name);
  return path;
}

std::string file_name_from_sjis(std::string_view sjis) { return std::string(sjis); }
