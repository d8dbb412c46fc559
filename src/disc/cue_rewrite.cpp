/*
 * Copies a cue sheet line by line, putting new file names into its FILE lines. For each line the
 * parser gives the span of the name, and the rewriter appends the bytes up to that span, then the
 * replacement, and moves its copy position past the old name. Whatever is not replaced is thus
 * copied byte for byte, line ends included.
 */
#include "disc/cue_rewrite.h"

#include "platform/ascii.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Where the file name of a FILE line lies in `line` (its quotes included), or false when the
// line is no FILE line.
bool file_name_span(std::string_view line, std::size_t& from, std::size_t& to,
                    std::string_view& name) {
  std::size_t at = 0;
  while (at < line.size() && is_blank(line[at])) ++at;
  // The blank after the keyword is required, so "FILES x" is no FILE line. An opening quote that
  // is never closed also gives false, and the line is kept as it is.
  if (ascii_upper(line.substr(at, 4)) != "FILE" || at + 4 >= line.size() ||
      !is_blank(line[at + 4])) {
    return false;
  }
  at += 4;
  while (at < line.size() && is_blank(line[at])) ++at;
  if (at >= line.size()) return false;
  from = at;
  if (line[at] == '"') {
    const std::size_t close = line.find('"', at + 1);
    if (close == std::string_view::npos) return false;
    name = line.substr(at + 1, close - at - 1);
    to = close + 1;
  } else {
    to = at;
    while (to < line.size() && !is_blank(line[to])) ++to;
    name = line.substr(from, to - from);
  }
  return true;
}

}  // namespace

bool rewrite_cue_file_names(std::string_view sheet, std::string_view old_name,
                            std::string_view new_name,
                            const std::function<std::string(std::string_view)>& other_name,
                            std::string& result) {
  // `sheet` must not be a view of `result`, which is emptied before anything is read.
  result.clear();
  bool renamed = false;
  std::size_t copied = 0;  // bytes of `sheet` already in `result`
  std::size_t line_start = 0;
  while (line_start < sheet.size()) {
    std::size_t line_end = sheet.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = sheet.size();
    std::string_view line = sheet.substr(line_start, line_end - line_start);
    // A line ending in "\r\n" keeps its "\r" after the name's span; a sheet's byte-order
    // mark stays before it.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line_start == 0 && line.starts_with("\xEF\xBB\xBF")) {
      line.remove_prefix(3);
      // `from` and `to` count from the start of `line`, so its start must move past the mark too.
      line_start = 3;
    }
    std::size_t from = 0;
    std::size_t to = 0;
    std::string_view name;
    if (file_name_span(line, from, to, name)) {
      // Names are compared byte for byte, letter case included. A later line with the same old
      // name goes to `other_name`.
      const bool data = !renamed && name == old_name;
      renamed = renamed || data;
      const std::string replacement = data ? std::string(new_name) : other_name(name);
      if (replacement != name) {
        const bool quote =
            line[from] == '"' || replacement.find_first_of(" \t") != std::string::npos;
        // With FILE "a.bin" BINARY as the first line, `from` is 5 and `to` is 12: five bytes are
        // copied, the new name is added in quotes, and copying resumes at the blank before BINARY.
        result.append(sheet.substr(copied, line_start + from - copied));
        if (quote) result += '"';
        result += replacement;
        if (quote) result += '"';
        copied = line_start + to;
      }
    }
    line_start = line_end + 1;
  }
  result.append(sheet.substr(copied));
  return renamed;
}

bool rename_cue_data_file(std::string_view sheet, std::string_view old_name,
                          std::string_view new_name, std::string& result) {
  // Handing each other name back unchanged leaves its line untouched, quotes or none.
  return rewrite_cue_file_names(
      sheet, old_name, new_name, [](std::string_view name) { return std::string(name); }, result);
}
