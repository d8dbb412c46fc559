/*
 * Saves one output at a time through a temporary OutputFile that is created, written and committed
 * in that order, and builds the folder paths those outputs go to. Failures come back as false with
 * a text in `reason`.
 */
#include "driver/extract_files.h"

#include "base/command_texts.h"
#include "platform/files.h"
#include "platform/output_file.h"
#include "platform/path_style.h"
#include "platform/system_error.h"

namespace {

// The system's words for an error, starting in lower case as the tool's messages do.
std::string reason_text(const std::string& text) {
  // Changes only a leading ASCII capital: 'P' (80) becomes 'p' (112). Empty text and a first byte
  // outside A to Z stay as they are.
  std::string out = text;
  if (!out.empty() && out[0] >= 'A' && out[0] <= 'Z') out[0] = static_cast<char>(out[0] + 32);
  return out;
}

}  // namespace

bool save_file(const std::string& path, const void* data, std::size_t size, std::string& reason) {
  OutputFile file;
  if (!create_temporary_file(path, file)) {
    reason = last_system_error();
    return false;
  }
  if (!write_output_file(file, data, size)) {
    reason = last_system_error();  // before the removal can replace it
    discard_output_file(file);
    return false;
  }
  switch (commit_output_file(file, path)) {
    case CommitResult::Committed:
      return true;
    // This result has its own fixed text; Failed leaves the switch and takes the system's error
    // instead.
    case CommitResult::NotReplaceable:
      reason = std::string(REASON_NOT_REPLACEABLE);
      return false;
    case CommitResult::Failed:
      break;
  }
  reason = last_system_error();
  return false;
}

bool make_folders(const std::string& path, std::string& reason) {
  if (create_directories(path, reason)) return true;
  reason = reason_text(reason);
  return false;
}

char native_separator() { return NATIVE_PATH_STYLE == PathStyle::Windows ? '\\' : '/'; }

std::string join_path(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out(folder);
  // Either slash counts as an ending, so "out/" and "a.png" give "out/a.png" with no second
  // separator.
  if (out.back() != '/' && out.back() != '\\') out += native_separator();
  out.append(name);
  return out;
}
