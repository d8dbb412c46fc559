// The parts of files.h that are the same on every system.
#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/path_style.h"

bool make_folders(const std::string& path, std::string& reason) {
  if (create_directories(path, reason)) return true;
  reason = lower_first_ascii(reason);
  return false;
}

char native_separator() { return NATIVE_PATH_STYLE == PathStyle::Windows ? '\\' : '/'; }

std::string join_path(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out(folder);
  if (out.back() != '/' && out.back() != '\\') out += native_separator();
  out.append(name);
  return out;
}
