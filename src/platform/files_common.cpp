// The parts of files.h that are the same on every system.
#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/input_file.h"
#include "platform/path_style.h"

namespace {

// On Windows a colon ends a component too, so the name in "C:a.bin" is "a.bin"; on POSIX a
// backslash or colon is an ordinary character of a name.
bool is_separator(char c) {
  return c == '/' || (NATIVE_PATH_STYLE == PathStyle::Windows && (c == '\\' || c == ':'));
}

// Where the last component of `path` begins.
std::size_t name_start(std::string_view path) {
  // Walks back from the end: "a/b.bin" gives 2, a path without a separator 0, one ending in a
  // separator its full length, so an empty name.
  std::size_t start = path.size();
  while (start > 0 && !is_separator(path[start - 1])) --start;
  return start;
}

}  // namespace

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

std::string file_name_of(std::string_view path) {
  return std::string(path.substr(name_start(path)));
}

std::string with_extension(std::string_view path, std::string_view extension) {
  const std::size_t start = name_start(path);
  const std::string_view name = path.substr(start);
  std::size_t end = path.size();
  // Searching the name alone keeps a dot in a folder's name out of it. "disc/a.tar.gz" has start 5
  // and dot 5, so the first 10 characters, "disc/a.tar", stay. `dot > 0` spares ".hidden" and ".";
  // the last dot of ".." is at 1, hence its own test.
  if (const std::size_t dot = name.rfind('.');
      dot != std::string_view::npos && dot > 0 && name != "..") {
    end = start + dot;
  }
  std::string out(path.substr(0, end));
  // "cue" and ".cue" give the same result; an empty extension only strips the old one.
  if (!extension.empty() && extension.front() != '.') out += '.';
  out.append(extension);
  return out;
}

bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes,
                     std::string& reason) {
  InputFile file;
  InputFileError error;
  if (!open_input_file(path, file, &error)) {
    reason = error.reason;
    return false;
  }
  // The size is the one found at opening, so bytes appended since are not read; an empty file
  // skips the loop and succeeds.
  bytes.resize(static_cast<std::size_t>(file.size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const std::size_t n = read_input_file_at(file, static_cast<std::int64_t>(got),
                                             bytes.data() + got, bytes.size() - got);
    // Without this a file that shrank after opening would keep the loop going forever.
    if (n == 0) break;
    got += n;
  }
  close_input_file(file);
  // On this failure `bytes` keeps its full size, but only the first `got` bytes come from the
  // file.
  if (got != bytes.size()) {
    reason = "the file ended early";
    return false;
  }
  return true;
}
