// `pak2bmp status`: which picture files of a folder that extract wrote were edited, deleted or
// added since, told from the folder alone (its manifest records what extract wrote).
#pragma once

#include <string>

struct StatusOptions {
  std::string pictures;
  bool json = false;
};

// Runs the command; returns the exit status: 0 when the state of every file could be told, 1
// when the manifest can't be read, records nothing of some file, or a file can't be read.
[[nodiscard]] int run_status(const StatusOptions& options);
