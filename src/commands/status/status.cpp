/*
 * Loads the manifest of a picture folder, has the folder compared with it, and prints the
 * differences as lines of text or as JSON. The listing goes to standard output and every problem
 * to the error stream, so the JSON can be parsed even when something went wrong. Problems with
 * single files are told after the listing, and the exit status then marks it as incomplete.
 */
#include "commands/status/status.h"

#include <cstdint>
#include <nlohmann/json.hpp>

#include "base/exit_status.h"
#include "manifest/manifest_file.h"
#include "manifest/picture_files.h"
#include "platform/files.h"
#include "platform/text_output.h"
#include "texts/command_texts.h"
#include "texts/error_texts.h"

namespace {

struct Counts {
  std::int64_t edited = 0;
  std::int64_t deleted = 0;
};

// Edited and deleted files come mixed, in the order of `state.changed`; the unknown ones follow,
// then the summary, which is written even when nothing differs.
std::string listing_text(const PicturesState& state) {
  std::string text;
  Counts counts;
  for (const FileFinding& found : state.changed) {
    if (found.state == FileState::Edited) {
      text += status_line(STATUS_EDITED, found.file);
      ++counts.edited;
    } else if (found.state == FileState::Deleted) {
      text += status_line(STATUS_DELETED, found.file);
      ++counts.deleted;
    }
  }
  for (const std::string& file : state.unknown) text += status_line(STATUS_UNKNOWN, file);
  return text + status_summary(counts.edited, counts.deleted,
                               static_cast<std::int64_t>(state.unknown.size()),
                               static_cast<std::int64_t>(state.files));
}

// {"edited": [...], "deleted": [...], "unknown": [...], "files": N}, the files as the manifest
// names them.
std::string listing_json(const PicturesState& state) {
  nlohmann::ordered_json j;
  // Set before the loop, so that a kind with no files is written as [] instead of being left out.
  j[std::string(STATUS_EDITED)] = nlohmann::ordered_json::array();
  j[std::string(STATUS_DELETED)] = nlohmann::ordered_json::array();
  for (const FileFinding& found : state.changed) {
    if (found.state == FileState::Edited) j[std::string(STATUS_EDITED)].push_back(found.file);
    if (found.state == FileState::Deleted) j[std::string(STATUS_DELETED)].push_back(found.file);
  }
  j[std::string(STATUS_UNKNOWN)] = state.unknown;
  j["files"] = state.files;
  // A name that is not valid UTF-8 gets replacement characters; with the library's default
  // handler, dump would throw on it.
  return j.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

int run_status(const StatusOptions& options) {
  const std::string manifest_path = join_path(options.pictures, MANIFEST_FILE_NAME);
  Manifest manifest;
  if (const Result<void> loaded = load_manifest(manifest_path, manifest); !loaded) {
    write_text(TextStream::Error, error_text(loaded.error()));
    return EXIT_FAILED;
  }
  const PicturesState state =
      pictures_state(options.pictures, manifest, trusted_before_of(manifest_path));
  write_text(TextStream::Output, options.json ? listing_json(state) : listing_text(state));

  // Differences alone don't fail the command: only a file whose state couldn't be told clears
  // this.
  bool complete = true;
  for (const Error& error : state.unreadable) {
    write_text(TextStream::Error, error_text(error));
    complete = false;
  }
  if (state.not_recorded > 0) {
    write_text(TextStream::Error,
               status_not_recorded(manifest_path, static_cast<std::int64_t>(state.not_recorded)));
    complete = false;
  }
  return complete ? EXIT_COMPLETE : EXIT_FAILED;
}
