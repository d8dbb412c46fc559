// What extract says while it works, on standard error. On a terminal (unless quiet) one line per
// archive that updates in place; elsewhere one summary line when the archive is done. Lines
// about single pictures (skips) go above a live progress line without breaking it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

struct Progress {
  bool live = false;   // a line that updates in place
  bool quiet = false;  // no progress and no summary at all
  std::string archive;
  std::chrono::steady_clock::time_point started;
  std::chrono::steady_clock::time_point drawn;  // when the line was last drawn
  bool showing = false;                         // a live line is on the screen
};

// Chooses live or summary by whether standard error is a terminal.
[[nodiscard]] Progress make_progress(bool quiet);

void progress_begin(Progress& progress, std::string_view archive);

// Redraws the live line, at most ten times a second unless `now` is set.
void progress_update(Progress& progress, std::int64_t done, std::int64_t total, bool now = false);

// A line that must be seen (a skip, an error), above a live line.
void progress_message(Progress& progress, std::string_view line);

// The archive is done: the live line is finished with a line end, or the summary is printed.
void progress_end(Progress& progress, std::int64_t written, std::int64_t skipped,
                  std::int64_t empty, std::int64_t total);
