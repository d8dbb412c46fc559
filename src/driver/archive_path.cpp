#include "driver/archive_path.h"

#include <cstdint>

namespace {

// The first byte of a Shift-JIS double-byte character; the byte after it is its second half
// and may look like an ASCII letter or a backslash.
bool is_sjis_lead(std::uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool is_separator(char byte, PathStyle style) {
  if (style == PathStyle::Posix) return byte == '/';
  return byte == '\\' || byte == ':' || byte == '/';
}

// The width of the character that starts at `i`: 2 for a Shift-JIS pair on Windows, else 1.
std::size_t char_width(std::string_view path, std::size_t i, PathStyle style) {
  if (style == PathStyle::Windows && is_sjis_lead(static_cast<std::uint8_t>(path[i])) &&
      i + 1 < path.size()) {
    return 2;
  }
  return 1;
}

// The position just after the last separator, or 0 when there is none.
std::size_t last_component_start(std::string_view path, PathStyle style) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); i += char_width(path, i, style)) {
    if (is_separator(path[i], style)) start = i + 1;
  }
  return start;
}

char to_upper_ascii(char byte) { return (byte >= 'a' && byte <= 'z') ? byte - ('a' - 'A') : byte; }

// Upper-cases the ASCII letters of path[from, end), leaving the second byte of every Shift-JIS
// character on Windows as it is.
void upper_case(std::string& path, std::size_t from, PathStyle style) {
  for (std::size_t i = from; i < path.size();) {
    const std::size_t width = char_width(path, i, style);
    path[i] = to_upper_ascii(path[i]);
    i += width;
  }
}

}  // namespace

ArchivePath classify_archive(std::string_view typed, PathStyle style) {
  ArchivePath result;
  result.base_position = last_component_start(typed, style);

  // The cut: the first "." of the last component and everything after it go. A "." is never the
  // second byte of a Shift-JIS character, so a plain search is enough.
  const std::size_t dot = typed.find('.', result.base_position);
  result.normalised = std::string(typed.substr(0, dot));

  // Windows paths name the same file in any case, so the whole path is upper-cased; on POSIX the
  // directory must stay as typed and only the base name is compared in upper case.
  upper_case(result.normalised, style == PathStyle::Windows ? 0 : result.base_position, style);

  const std::string_view base = result.base_name();
  for (const CatalogueRow& row : CATALOGUE) {
    if (row.base_name == base) {
      result.row = &row;
      break;
    }
  }
  return result;
}

bool mode_is_truecolour(std::string_view argument) {
  return (!argument.empty() && argument[0] == 'x') || (argument.size() >= 2 && argument[1] == 'X');
}

std::string output_dir_from(std::string_view executable, PathStyle style) {
  return std::string(executable.substr(0, last_component_start(executable, style)));
}
