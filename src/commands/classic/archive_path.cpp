#include "commands/classic/archive_path.h"

#include "platform/ascii.h"

namespace {

bool is_separator(char byte, PathStyle style) {
  if (style == PathStyle::Posix) return byte == '/';
  return byte == '\\' || byte == ':' || byte == '/';
}

// The position just after the last separator, or 0 when there is none. Paths are UTF-8 (on
// POSIX: bytes), in which every byte of a character beyond ASCII is 0x80 or above, so no such
// byte is ever taken for a separator or a letter.
std::size_t last_component_start(std::string_view path, PathStyle style) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (is_separator(path[i], style)) start = i + 1;
  }
  return start;
}

// Upper-cases the ASCII letters of path[from, end).
void upper_case(std::string& path, std::size_t from) {
  for (std::size_t i = from; i < path.size(); ++i) path[i] = to_upper_ascii(path[i]);
}

}  // namespace

ArchivePath classify_archive(std::string_view typed, PathStyle style) {
  ArchivePath result;
  result.base_position = last_component_start(typed, style);

  // The cut: the first "." of the last component and everything after it go.
  const std::size_t dot = typed.find('.', result.base_position);
  result.normalised = std::string(typed.substr(0, dot));

  // Windows paths name the same file in any case, so the whole path is upper-cased; on POSIX the
  // directory must stay as typed and only the base name is compared in upper case.
  upper_case(result.normalised, style == PathStyle::Windows ? 0 : result.base_position);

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
