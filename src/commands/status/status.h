// `pak2bmp status`: which picture files of a folder that extract wrote were edited, deleted or
// added since, told from the folder alone (its manifest records what extract wrote), and in the
// later folders of edits given with it, by the rules pack finds the files by
// (manifest/edit_files.h).
#pragma once

#include <string>
#include <vector>

struct StatusOptions {
  std::vector<std::string> pictures;  // the extract's folder, then any later folders of edits
  bool json = false;
};

// Runs the command; returns the exit status: 0 when the state of every file could be told, 1
// when a manifest can't be read or is of another disc, records nothing of some file, or a file
// can't be read.
[[nodiscard]] int run_status(const StatusOptions& options);
