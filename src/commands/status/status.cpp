/*
 * Compares the picture files in the opened folders with what the manifest records, and reports
 * those edited, deleted, unknown or in conflict. findings_of visits each group of same archives
 * once and has examine add every picture's results to one shared Findings, which is then rendered
 * as text or JSON. run_status writes that listing first and the problems afterwards, on the error
 * stream. Edits and conflicts leave the exit status alone; unreadable files and files without a
 * record make it a failure.
 */
#include "commands/status/status.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "base/exit_status.h"
#include "manifest/edit_files.h"
#include "platform/files.h"
#include "platform/text_output.h"
#include "texts/command_texts.h"
#include "texts/error_texts.h"

namespace {

// Two edited files of one picture that show different pictures.
struct Conflict {
  std::string picture;  // "TELOPCG/TELOP002"
  std::string file;
  std::string other;
};

// A file edited or deleted (in the first folder), in the manifest's order.
struct Change {
  bool deleted = false;
  std::string file;
};

// `edited` and `deleted` count the entries of `changed` by kind, so whoever adds an entry must
// raise the matching counter, or the summary line disagrees with the listing.
struct Findings {
  std::vector<Change> changed;
  std::int64_t edited = 0;
  std::int64_t deleted = 0;
  std::vector<std::string> unknown;
  std::vector<Conflict> conflicts;
  std::vector<Error> unreadable;  // files there that could not be read
  std::int64_t files = 0;         // the files the first manifest lists
  std::int64_t not_recorded = 0;  // of the files found, those whose record holds nothing of them
};

// How a file is named: relative to its folder when there is one, else with its folder.
std::string shown(const EditFolders& folders, std::size_t folder, const std::string& file,
                  const std::string& path) {
  return folders.folders.size() == 1 || folder >= folders.folders.size() ? file : path;
}

// Both halves matter: examine dereferences `file` after this test, and a record that fails it is
// neither counted in `files` nor reported as deleted.
bool has_file(const ManifestPicture& picture) {
  return picture.status == "written" && picture.file.has_value();
}

// One picture of the archives `group` (the same archive, extracted from several sources).
void examine(const EditFolders& folders, const EditFiles& files,
             const std::vector<std::size_t>& group, std::size_t picture, Findings& out) {
  const Manifest& manifest = folders.manifest;
  for (const std::size_t a : group) {
    const ManifestPicture& record = manifest.archives[a].pictures[picture];
    if (!has_file(record)) continue;
    ++out.files;
    const std::vector<FoundFile>& found = files.found[a][picture];
    // Folder 0 is the first folder given. Only the front entry is tested, which relies on the list
    // being in folder order. A picture found only in a later folder counts as deleted here and can
    // be listed again as edited below.
    if (found.empty() || found.front().folder != 0) {
      out.changed.push_back({true, *record.file});
      ++out.deleted;
    }
  }
  std::vector<const FoundFile*> edited;
  // `edited` holds pointers into this vector, so it must stay unchanged until the comparisons
  // below are done.
  const std::vector<FoundFile> found = files_of(files, group, picture);
  for (const FoundFile& f : found) {
    const Result<FileState> state = found_state(folders, f);
    if (!state) {
      out.unreadable.push_back(state.error());
    } else if (*state == FileState::NotRecorded) {
      ++out.not_recorded;
    } else if (*state == FileState::Edited) {
      out.changed.push_back({false, shown(folders, f.folder, f.file, f.path)});
      ++out.edited;
      edited.push_back(&f);
    }
  }
  // Later edits are compared with the first one only, and the search ends at the first that
  // differs, so a picture gives at most one conflict. With edits A, B and C, where B shows the
  // same as A and C does not, A and C are reported. A failed comparison is noted and the search
  // goes on.
  for (std::size_t k = 1; k < edited.size(); ++k) {
    const Result<bool> same = same_picture_files(edited[0]->path, edited[k]->path);
    if (!same) {
      out.unreadable.push_back(same.error());
    } else if (!*same) {
      const ManifestArchive& archive = manifest.archives[group.front()];
      out.conflicts.push_back({archive.folder + "/" + archive.pictures[picture].stem,
                               shown(folders, edited[0]->folder, edited[0]->file, edited[0]->path),
                               shown(folders, edited[k]->folder, edited[k]->file, edited[k]->path)});
      break;
    }
  }
}

Findings findings_of(const EditFolders& folders) {
  const EditFiles files = find_edit_files(folders);
  const Manifest& manifest = folders.manifest;
  Findings out;
  for (std::size_t a = 0; a < manifest.archives.size(); ++a) {
    // With entries 1 and 3 in one group, a = 1 examines both and a = 3 is skipped, so no picture
    // is counted twice.
    const std::vector<std::size_t> group = same_archives(manifest, a);
    // An archive held twice is looked at with the first of its entries.
    if (std::any_of(group.begin(), group.end(), [a](std::size_t g) { return g < a; })) continue;
    // The picture index taken from entry `a` is used for every archive of the group, so their
    // picture lists must run in parallel.
    for (std::size_t p = 0; p < manifest.archives[a].pictures.size(); ++p) {
      examine(folders, files, group, p, out);
    }
  }
  for (const UnknownFile& u : files.unknown) {
    out.unknown.push_back(shown(folders, u.folder, u.file, u.path));
  }
  return out;
}

std::string listing_text(const Findings& f) {
  std::string text;
  for (const Change& c : f.changed) {
    text += status_line(c.deleted ? STATUS_DELETED : STATUS_EDITED, c.file);
  }
  for (const std::string& file : f.unknown) text += status_line(STATUS_UNKNOWN, file);
  for (const Conflict& c : f.conflicts) text += status_conflict_line(c.picture, c.file, c.other);
  return text + status_summary(f.edited, f.deleted, static_cast<std::int64_t>(f.unknown.size()),
                               static_cast<std::int64_t>(f.conflicts.size()), f.files);
}

// {"edited": [...], "deleted": [...], "unknown": [...], "conflicts": [{"picture": ...,
// "files": [..., ...]}], "files": N}, the files named as in the listing.
std::string listing_json(const Findings& f) {
  nlohmann::ordered_json j;
  // Both arrays are created before anything is added, so a kind without files still prints as []
  // and the keys keep a fixed order.
  j[std::string(STATUS_EDITED)] = nlohmann::ordered_json::array();
  j[std::string(STATUS_DELETED)] = nlohmann::ordered_json::array();
  for (const Change& c : f.changed) {
    j[std::string(c.deleted ? STATUS_DELETED : STATUS_EDITED)].push_back(c.file);
  }
  j[std::string(STATUS_UNKNOWN)] = f.unknown;
  j["conflicts"] = nlohmann::ordered_json::array();
  for (const Conflict& c : f.conflicts) {
    j["conflicts"].push_back({{"picture", c.picture}, {"files", {c.file, c.other}}});
  }
  j["files"] = f.files;
  // The replace handler puts U+FFFD in place of bytes that aren't valid UTF-8; the default handler
  // would throw on such a file name.
  return j.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

int run_status(const StatusOptions& options) {
  Result<EditFolders> opened = open_edit_folders(options.pictures);
  if (!opened) {
    write_text(TextStream::Error, error_text(opened.error()));
    return EXIT_FAILED;
  }
  const Findings found = findings_of(*opened);
  write_text(TextStream::Output, options.json ? listing_json(found) : listing_text(found));

  bool complete = true;
  for (const Error& error : found.unreadable) {
    write_text(TextStream::Error, error_text(error));
    complete = false;
  }
  if (found.not_recorded > 0) {
    write_text(TextStream::Error,
               status_not_recorded(opened->folders.front().manifest_path, found.not_recorded));
    complete = false;
  }
  return complete ? EXIT_COMPLETE : EXIT_FAILED;
}
