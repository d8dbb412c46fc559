#include "platform/interrupt.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "platform/file_set.h"

namespace {

constexpr int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// How long the handler waits at most for the files being created: a create takes microseconds,
// and the writer may be the handler's own thread, which never goes on.
constexpr int WAIT_ROUNDS = 100;
constexpr long WAIT_ROUND_NANOSECONDS = 100'000;

void remove_file(const char* path) { ::unlink(path); }

void remove_folder(const char* path) { ::rmdir(path); }

bool wait_a_moment(int round) {
  if (round >= WAIT_ROUNDS) return false;
  const timespec pause = {0, WAIT_ROUND_NANOSECONDS};
  ::nanosleep(&pause, nullptr);
  return true;
}

// Only async-signal-safe calls: rename, lstat, unlink, rmdir, nanosleep and _exit. A set being
// committed is put back first, then the temporary files go, then the folders made for them.
void on_interrupt(int signal) {
  undo_file_set_on_interrupt(system_file_set_calls());
  remove_in_flight_files(remove_file, wait_a_moment);
  remove_made_folders_on_interrupt(remove_folder);
  ::_exit(128 + signal);
}

bool install() {
  struct sigaction action = {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  // While one of them is handled the others wait: the handler ends the process anyway.
  for (const int signal : CLEANUP_SIGNALS) sigaddset(&action.sa_mask, signal);
  for (const int signal : CLEANUP_SIGNALS) {
    struct sigaction previous = {};
    if (sigaction(signal, nullptr, &previous) != 0) continue;
    if (previous.sa_handler == SIG_IGN) continue;  // as under nohup: the caller wants it so
    sigaction(signal, &action, nullptr);
  }
  return true;
}

}  // namespace

void install_interrupt_cleanup() {
  static const bool installed = install();
  static_cast<void>(installed);
}

void remove_files_in_flight() { remove_in_flight_files(remove_file, wait_a_moment); }
