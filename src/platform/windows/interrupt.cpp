#include "platform/interrupt.h"

#include <windows.h>

#include "platform/file_set.h"
#include "platform/windows/file_set_steps.h"
#include "platform/windows/wide.h"

namespace {

// What a POSIX shell reports for a run ended by Ctrl+C: 128 + SIGINT.
constexpr UINT INTERRUPTED_STATUS = 130;

// The handler runs on an ordinary thread (no signal context), so the conversion of the UTF-8
// path may allocate.
void remove_file(const char* path) { DeleteFileW(windows_path(path).c_str()); }

void remove_folder(const char* path) { RemoveDirectoryW(windows_path(path).c_str()); }

// How long the handler waits at most for the files being created, in milliseconds' sleeps.
constexpr int WAIT_ROUNDS = 20;

bool wait_a_moment(int round) {
  if (round >= WAIT_ROUNDS) return false;
  Sleep(1);
  return true;
}

// Runs on a thread of its own while the run goes on: the sweep stops every later create before
// it removes the files, so none is made behind it. The files were opened with
// FILE_SHARE_DELETE: a removed one goes when the process ends and its handles close.
// A set being committed is put back first, once the step under way has ended.
BOOL WINAPI on_control_event(DWORD) {
  stop_file_set_steps();
  undo_file_set_on_interrupt(system_file_set_calls());
  remove_in_flight_files(remove_file, wait_a_moment);
  remove_made_folders_on_interrupt(remove_folder);
  ExitProcess(INTERRUPTED_STATUS);
}

}  // namespace

void install_interrupt_cleanup() {
  static const bool installed = SetConsoleCtrlHandler(on_control_event, TRUE) != 0;
  static_cast<void>(installed);
}

void remove_files_in_flight() { remove_in_flight_files(remove_file, wait_a_moment); }
