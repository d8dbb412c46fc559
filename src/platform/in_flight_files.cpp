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

struct Slot {
  std::atomic<int> state{FREE};
  char path[IN_FLIGHT_PATH_SIZE];
};

static_assert(std::atomic<int>::is_always_lock_free);

// Static storage: untouched pages of it cost no memory.
Slot slots[IN_FLIGHT_SLOTS];

}  // namespace

int claim_in_flight_slot() {
  for (int i = 0; i < IN_FLIGHT_SLOTS; ++i) {
    int expected = FREE;
    if (slots[i].state.compare_exchange_strong(expected, CLAIMED, std::memory_order_acquire)) {
      return i;
    }
  }
  return -1;
}

char* in_flight_path(int slot) { return slots[slot].path; }

// Release: the handler that sees LIVE also sees the whole path.
void mark_in_flight_live(int slot) { slots[slot].state.store(LIVE, std::memory_order_release); }

void release_in_flight_slot(int slot) {
  int expected = LIVE;
  if (slots[slot].state.compare_exchange_strong(expected, FREE, std::memory_order_release)) {
    return;
  }
  // Never made live; or the handler has it, which it keeps, so that no writer overwrites the
  // path while the handler reads it.
  expected = CLAIMED;
  slots[slot].state.compare_exchange_strong(expected, FREE, std::memory_order_release);
}

void remove_in_flight_files(void (*remove)(const char* path)) {
  for (Slot& slot : slots) {
    int expected = LIVE;
    if (slot.state.compare_exchange_strong(expected, REMOVING, std::memory_order_acquire)) {
      remove(slot.path);
    }
  }
}
