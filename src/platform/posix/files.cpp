#include "platform/files.h"

#include <dirent.h>
#include <iconv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/ascii.h"

namespace {

// A byte that can't stand in a POSIX file name, or that did not convert.
constexpr char REPLACEMENT = '_';

}  // namespace

std::string find_in_directory(const std::string& directory, std::string_view name) {
  const std::string exact = directory + std::string(name);
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return exact;
  std::optional<std::string> best;  // the first case-insensitive match in byte order
  bool exact_found = false;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name == name) {
      exact_found = true;
      break;
    }
    if (equal_ignoring_ascii_case(entry_name, name) && (!best || entry_name < *best)) {
      best = std::string(entry_name);
    }
  }
  closedir(dir);
  if (exact_found || !best) return exact;
  return directory + *best;
}

std::string file_name_from_sjis(std::string_view sjis) {
  std::string out;
  out.reserve(sjis.size() * 3 / 2);
  iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    // No converter on this system: keep what is plain ASCII.
    for (const char byte : sjis) {
      const auto value = static_cast<unsigned char>(byte);
      out.push_back(value >= 0x20 && value < 0x7F && byte != '/' ? byte : REPLACEMENT);
    }
    return out;
  }
  char* in = const_cast<char*>(sjis.data());  // iconv's interface is not const-correct
  std::size_t in_left = sjis.size();
  char buffer[64];
  while (in_left > 0) {
    char* next = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t done = iconv(converter, &in, &in_left, &next, &room);
    out.append(buffer, static_cast<std::size_t>(next - buffer));
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // An invalid or cut-off character: one byte becomes the replacement, then go on.
      out.push_back(REPLACEMENT);
      ++in;
      --in_left;
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(converter);
  // A name is never a path: a "/" (or a NUL) must not lead out of the output directory.
  for (char& byte : out) {
    if (byte == '/' || byte == '\0') byte = REPLACEMENT;
  }
  return out;
}

bool is_directory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool create_directories(const std::string& path, std::string& reason) {
  if (path.empty()) {
    reason = "empty path";
    return false;
  }
  // Each folder from the top down, the last one being `path` itself; one that is there already
  // is fine as long as it is a folder.
  for (std::size_t end = path.find_first_not_of('/');; end = path.find_first_not_of('/', end)) {
    if (end == std::string::npos) break;  // only separators left
    end = path.find('/', end);
    const std::string folder = path.substr(0, end);
    if (mkdir(folder.c_str(), 0777) != 0) {
      const int error = errno;
      if (!is_directory(folder)) {
        reason = error == EEXIST ? "not a folder: " + folder : std::strerror(error);
        return false;
      }
    }
    if (end == std::string::npos) break;
  }
  if (is_directory(path)) return true;
  reason = "not a folder: " + path;
  return false;
}

std::vector<std::string> list_directory(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.empty() ? "." : path.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

PathKind path_kind(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::File;
  }
  if (S_ISREG(status.st_mode)) return PathKind::File;
  if (S_ISDIR(status.st_mode)) return PathKind::Folder;
  return PathKind::Other;
}

bool is_link(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::string resolved_path(const std::string& path) {
  char* resolved = realpath(path.empty() ? "." : path.c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::string out = resolved;
  std::free(resolved);
  return out;
}

bool path_is_within(const std::string& folder, const std::string& inner) {
  if (folder.empty() || !inner.starts_with(folder)) return false;
  return inner.size() == folder.size() || folder.back() == '/' || inner[folder.size()] == '/';
}
