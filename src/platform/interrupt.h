// What an interruption of the run leaves behind: nothing half written. SIGINT, SIGTERM and
// SIGHUP (on Windows the console's control events: Ctrl+C, Ctrl+Break, a closed window, a log
// off or shut down) remove every temporary file still being written and end the process with
// status 128 + the signal's number (130 on Windows). A set of files taking its names
// (file_set.h) is put back as it was before, and the folders made for an output that are empty
// are removed; files already renamed to their final names otherwise stay.
//
// The handler runs in a signal's context, so the names of the files in flight live in a fixed
// table of static buffers, one slot per file being written at once; claiming and releasing a
// slot takes no lock and no memory.
//
// With several writers at once the handler runs on one thread while the others go on. It first
// stops every new claim, then waits a moment for the files being created to be created, and
// removes them all: none outlasts the run, whichever thread creates it, unless its create is
// stalled for longer than the whole wait.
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
// slot is taken or the run is being interrupted. Write the file's path into
// in_flight_path(slot), mark it creating, create the file, then mark it live.
[[nodiscard]] int claim_in_flight_slot();

// The slot's path buffer, IN_FLIGHT_PATH_SIZE bytes.
[[nodiscard]] char* in_flight_path(int slot);

// The path is whole and the file is about to be created. False when an interruption has taken
// the slot: create nothing and release it.
[[nodiscard]] bool mark_in_flight_creating(int slot);

// The file exists; until the slot is released an interruption removes it. False when an
// interruption has taken the slot before: remove the file and release the slot.
[[nodiscard]] bool mark_in_flight_live(int slot);

// The file was renamed or removed: the slot is free again.
void release_in_flight_slot(int slot);

// The interruption handler's part: stops every later claim, then calls `remove` with the path of
// every file in flight, each at most once whichever threads get here. While a writer is between
// its claim and its file's creation, calls `wait` with a round number that counts up over the
// whole sweep: it pauses a moment and returns true, or false once the wait has lasted long
// enough (the writer may be the handler's own thread). Safe in a signal handler when `remove`
// and `wait` are.
void remove_in_flight_files(void (*remove)(const char* path), bool (*wait)(int round));

// The same sweep for a run that ends early for another reason (it ran out of memory): stops
// every later claim and removes every temporary file still being written. Not for a signal's
// context; any thread may call it.
void remove_files_in_flight();
