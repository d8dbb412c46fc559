// What an interruption of the run leaves behind: nothing half written. SIGINT, SIGTERM and
// SIGHUP (on Windows the console's control events: Ctrl+C, Ctrl+Break, a closed window, a log
// off or shut down) remove every temporary file still being written and end the process with
// status 128 + the signal's number (130 on Windows). Files already renamed to their final names
// stay.
//
// The handler runs in a signal's context, so the names of the files in flight live in a fixed
// table of static buffers, one slot per file being written at once; claiming and releasing a
// slot takes no lock and no memory.
//
// With several writers at once the handler runs on one thread while the others go on: a file
// that another thread creates in the instant between the handler's sweep and the process's end
// can outlast it.
#pragma once

#include <cstddef>

inline constexpr int IN_FLIGHT_SLOTS = 64;
// Room for a path and its terminating zero: the longest path a POSIX system opens.
inline constexpr std::size_t IN_FLIGHT_PATH_SIZE = 4096;

// Makes the interruptions above clean up and end the run. Only the first call does anything;
// any thread may call it. A signal that was ignored when the process started (as under nohup)
// stays ignored.
void install_interrupt_cleanup();

// Takes a free slot for a file about to be created and returns its number, or -1 when every
// slot is taken. Write the file's path into in_flight_path(slot), then mark it live before the
// file is created.
[[nodiscard]] int claim_in_flight_slot();

// The slot's path buffer, IN_FLIGHT_PATH_SIZE bytes.
[[nodiscard]] char* in_flight_path(int slot);

// From now on, until the slot is released, an interruption removes the file at the slot's path.
void mark_in_flight_live(int slot);

// The file was renamed or removed: the slot is free again.
void release_in_flight_slot(int slot);

// The interruption handler's part: calls `remove` with the path of every live slot, each at
// most once whichever threads get here. Safe in a signal handler.
void remove_in_flight_files(void (*remove)(const char* path));
