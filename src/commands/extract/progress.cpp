/*
 * Shows on standard error how one archive is getting on, with its state in a Progress that the
 * caller holds. progress_begin comes first, since the live line and the summary both take the name
 * and start time from it; updates and messages may then alternate until progress_end. The showing
 * flag says whether a live line must be blanked before other text.
 */
#include "commands/extract/progress.h"

#include "platform/text_output.h"
#include "texts/command_texts.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto REDRAW_EVERY = std::chrono::milliseconds(100);

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Spaces over the live line, so that a message written after them starts on a clean line.
void clear_line(Progress& progress) {
  if (!progress.showing) return;
  write_text(TextStream::Error, "\r" + std::string(72, ' ') + "\r");
  progress.showing = false;
}

}  // namespace

Progress make_progress(bool quiet) {
  Progress progress;
  progress.quiet = quiet;
  // A quiet run is not live either, so progress_update needs to test only live.
  progress.live = !quiet && is_terminal(TextStream::Error);
  return progress;
}

void progress_begin(Progress& progress, std::string_view archive) {
  progress.archive = std::string(archive);
  progress.started = Clock::now();
  progress.drawn = {};
}

void progress_update(Progress& progress, std::int64_t done, std::int64_t total, bool now) {
  if (!progress.live) return;
  const Clock::time_point at = Clock::now();
  // With drawn at 5.00 s, an update at 5.06 s is dropped and one at 5.10 s is drawn.
  if (!now && at - progress.drawn < REDRAW_EVERY) return;
  progress.drawn = at;
  write_text(TextStream::Error,
             progress_line(progress.archive, done, total, seconds_since(progress.started)));
  progress.showing = true;
}

void progress_message(Progress& progress, std::string_view line) {
  clear_line(progress);
  write_text(TextStream::Error, line);
}

void progress_end(Progress& progress, std::int64_t written, std::int64_t skipped,
                  std::int64_t empty, std::int64_t total) {
  if (progress.quiet) return;
  if (progress.live) {
    // Forced, because the last update may have been held back and the line would stop short of the
    // total.
    progress_update(progress, total, total, true);
    write_text(TextStream::Error, "\n");
    progress.showing = false;
    return;
  }
  write_text(TextStream::Error, archive_summary(progress.archive, written, skipped, empty, total,
                                                seconds_since(progress.started)));
}
