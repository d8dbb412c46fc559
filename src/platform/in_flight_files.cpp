// The table of temporary files being written, shared by the writers and the interruption
// handler. Each slot's state is a lock-free atomic, the one kind of shared data a signal
// handler may touch.
#include <atomic>

#include "platform/interrupt.h"

namespace {

enum SlotState : int {
  FREE,      // no file
  CLAIMED,   // a writer is filling in the path; no file yet
  LIVE,      // the file may exist under the path
  REMOVING,  // the handler has taken it; it never becomes free again
};

static_assert(std::atomic<int>::is_always_lock_free);

// The states together and constant-initialised, the paths apart: a run touches the one page of
// states and only the paths it uses; the pages of the others are never brought in.
constinit std::atomic<int> states[IN_FLIGHT_SLOTS] = {};
char paths[IN_FLIGHT_SLOTS][IN_FLIGHT_PATH_SIZE];

}  // namespace

int claim_in_flight_slot() {
  for (int i = 0; i < IN_FLIGHT_SLOTS; ++i) {
    int expected = FREE;
    if (states[i].compare_exchange_strong(expected, CLAIMED, std::memory_order_acquire)) {
      return i;
    }
  }
  return -1;
}

char* in_flight_path(int slot) { return paths[slot]; }

// Release: the handler that sees LIVE also sees the whole path.
void mark_in_flight_live(int slot) { states[slot].store(LIVE, std::memory_order_release); }

void release_in_flight_slot(int slot) {
  int expected = LIVE;
  if (states[slot].compare_exchange_strong(expected, FREE, std::memory_order_release)) {
    return;
  }
  // Never made live; or the handler has it, which it keeps, so that no writer overwrites the
  // path while the handler reads it.
  expected = CLAIMED;
  states[slot].compare_exchange_strong(expected, FREE, std::memory_order_release);
}

void remove_in_flight_files(void (*remove)(const char* path)) {
  for (int i = 0; i < IN_FLIGHT_SLOTS; ++i) {
    int expected = LIVE;
    if (states[i].compare_exchange_strong(expected, REMOVING, std::memory_order_acquire)) {
      remove(paths[i]);
    }
  }
}
