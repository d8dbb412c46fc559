/*
 * Looks up, lists, compares and resolves paths on a POSIX file system, makes or removes folders
 * and files there, and turns archive names into file names. Queries built on stat follow links, so
 * a link to a folder counts as a folder; those built on lstat see the link itself, even one whose
 * target is gone. Failures come back as plain results, such as an empty string, false or -1, in
 * some cases with a reason text. No state is kept between calls.
 */
#include "platform/files.h"

#include <dirent.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/ascii.h"
#include "platform/system_error.h"

namespace {

// A byte that can't stand in a POSIX file name, or that did not convert.
constexpr char REPLACEMENT = '_';

}  // namespace

// The name is appended directly, so `directory` must end in a separator or be empty for the
// current folder. An exact match wins over the others. For "a.pak" with "A.pak" and "A.PAK" there,
// the result is "A.PAK", whatever order readdir reports them in. Without a match, or when the
// folder can't be opened, the exact spelling is returned.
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
  // Two bytes of a double-byte character usually become three in UTF-8; half-width katakana go
  // from one to three, and the string then grows by itself.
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
    // E2BIG only means that the buffer is full: iconv has moved `in` past what it converted, and
    // the next round goes on there with an empty buffer.
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // An invalid or cut-off character: one byte becomes the replacement, then go on.
      out.push_back(REPLACEMENT);
      // Skipping one byte only keeps a valid character behind a stray lead byte: 0x81 0x20 becomes
      // "_ ".
      ++in;
      --in_left;
      // Back to the initial state, so nothing of the failed character affects the next one.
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

// `made` may be null; otherwise it gets the length of each newly made folder's path, parents
// first. For "a/b/c" with "a" already there it gets 3 and 5. Lengths added before a failure stay
// in it.
bool create_directories(const std::string& path, std::string& reason,
                        std::vector<std::size_t>* made) {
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
      // Saved first, because the stat in is_directory can overwrite errno.
      const int error = errno;
      if (!is_directory(folder)) {
        reason = error == EEXIST ? "not a folder: " + folder : std::strerror(error);
        return false;
      }
    } else if (made != nullptr) {
      made->push_back(folder.size());
    }
    if (end == std::string::npos) break;
  }
  // Also decides for a path of separators only, for which the loop makes nothing.
  if (is_directory(path)) return true;
  reason = "not a folder: " + path;
  return false;
}

// Sorted by bytes, since readdir promises no order; a folder that can't be opened gives an empty
// list.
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
    // Only a path that is surely absent is Missing, a link without its target included; one that
    // can't be examined, say for lack of permission, counts as File.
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

// Compares text only, so both paths should be spelled alike, as resolved_path returns them. "/a/b"
// contains itself and "/a/b/c" but not "/a/bc"; the check of the last character covers the folder
// "/".
bool path_is_within(const std::string& folder, const std::string& inner) {
  if (folder.empty() || !inner.starts_with(folder)) return false;
  return inner.size() == folder.size() || folder.back() == '/' || inner[folder.size()] == '/';
}

bool is_file(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Device and inode together identify a file, so hard links and links to one file match; if either
// path can't be examined the answer is false.
bool same_file(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void remove_file(const std::string& path) { ::unlink(path.c_str()); }

// rmdir refuses a folder that still has entries, so its contents are never lost here.
void remove_empty_folder(const std::string& path) { ::rmdir(path.c_str()); }

std::int64_t file_size_of(const std::string& path, std::string& reason) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    reason = last_system_error();
    return -1;
  }
  if (!S_ISREG(status.st_mode)) {
    reason = "not a regular file";
    return -1;
  }
  return static_cast<std::int64_t>(status.st_size);
}

// `stamp` is written only on success, `reason` only on failure.
bool file_stamp_of(const std::string& path, FileStamp& stamp, std::string& reason) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    reason = last_system_error();
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    reason = "not a regular file";
    return false;
  }
  constexpr std::int64_t NS_PER_SECOND = 1'000'000'000;
  stamp.size = static_cast<std::int64_t>(status.st_size);
  stamp.written_ns = static_cast<std::int64_t>(status.st_mtim.tv_sec) * NS_PER_SECOND +
                     static_cast<std::int64_t>(status.st_mtim.tv_nsec);
  return true;
}

std::string absolute_path(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  std::string folder(4096, '\0');
  // ERANGE means the buffer is too short, so it doubles; after any other error the path is
  // returned as it came.
  while (getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE) return path;
    folder.resize(folder.size() * 2);
  }
  // Cuts the padding after getcwd's terminating NUL, which would otherwise end up inside the
  // joined path.
  folder.resize(std::strlen(folder.c_str()));
  return join_path(folder, path);
}

bool entry_exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

// The components in turn: those that are there are followed as the system follows them (a ".."
// after a link leads to the link's target's parent); once one is missing, the rest are folders
// to make, where a ".." takes back the one before it.
std::string existing_target_of(const std::string& path) {
  std::string there = !path.empty() && path.front() == '/' ? "/" : "";
  std::size_t to_make = 0;
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (to_make > 0) {
      // With "new" missing, "new/../x" counts 1, then 0, and "x" is looked up in the existing
      // folder again.
      to_make = part == ".." ? to_make - 1 : to_make + 1;
      continue;
    }
    const std::string next = there.empty() ? part : join_path(there, part);
    if (entry_exists(next)) {
      there = next;
    } else {
      to_make = 1;
    }
  }
  // Something would still have to be made, so the target doesn't exist yet.
  if (to_make > 0) return {};
  return there.empty() ? "." : there;
}
