// The table of temporary files being written, shared by the writers and the interruption
// handler. The flag and each slot's state are lock-free atomics, the one kind of shared data a
// signal handler may touch.
//
// Why no temporary file outlasts an interruption, whichever thread the handler runs on:
//
// - The handler raises `interrupted` before it looks at any slot, and a writer looks at the flag
//   after its claim has taken a slot. Both are sequentially consistent, so either the writer sees
//   the flag (it frees the slot and creates nothing) or the handler sees the slot taken.
// - A slot the handler sees CLAIMED or CREATING is waited for: its writer soon makes it LIVE
//   (the file exists) or FREE (nothing was created). A LIVE slot is taken and its file removed.
// - The wait is bounded, for the handler may run on the very thread that holds the slot, which
//   will never go on. When the wait is over the handler takes the slot as it stands. A CLAIMED
//   one has no complete path and no file: its writer, if it goes on, finds the slot taken and
//   gives up. A CREATING one has its whole path: the handler removes the file there whether or
//   not it exists yet. On the handler's own thread the create has either not begun (and never
//   will) or has returned (the file is removed). On another thread that took longer than the
//   whole wait, the writer finds the slot taken when it would make it LIVE and removes its file
//   itself; only a writer stalled past the wait and then overtaken by the end of the process
//   escapes, which the wait makes as unlikely as it can.
// - A slot the handler took is never freed again, so no writer overwrites its path while the
//   handler reads it.
#include <atomic>

#include "platform/interrupt.h"

namespace {

enum SlotState : int {
  FREE,      // no file
  CLAIMED,   // a writer is filling in the path; no file yet
  CREATING,  // the path is whole; the file is being created
  LIVE,      // the file exists under the path
  REMOVING,  // the handler has taken it; it never becomes free again
};

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

// The states together and constant-initialised, the paths apart: a run touches the one page of
// states and only the paths it uses; the pages of the others are never brought in.
constinit std::atomic<int> states[IN_FLIGHT_SLOTS] = {};
constinit std::atomic<bool> interrupted = false;
char paths[IN_FLIGHT_SLOTS][IN_FLIGHT_PATH_SIZE];

bool move(int slot, int from, int to) {
  return states[slot].compare_exchange_strong(from, to, std::memory_order_seq_cst);
}

}  // namespace

int claim_in_flight_slot() {
  for (int i = 0; i < IN_FLIGHT_SLOTS; ++i) {
    if (!move(i, FREE, CLAIMED)) continue;
    if (interrupted.load(std::memory_order_seq_cst)) {
      move(i, CLAIMED, FREE);
      return -1;
    }
    return i;
  }
  return -1;
}

char* in_flight_path(int slot) { return paths[slot]; }

bool mark_in_flight_creating(int slot) { return move(slot, CLAIMED, CREATING); }

bool mark_in_flight_live(int slot) { return move(slot, CREATING, LIVE); }

void release_in_flight_slot(int slot) {
  // Whichever state the writer left it in, unless the handler has it.
  for (const int state : {LIVE, CREATING, CLAIMED}) {
    if (move(slot, state, FREE)) return;
  }
}

void remove_in_flight_files(void (*remove)(const char* path), bool (*wait)(int round)) {
  interrupted.store(true, std::memory_order_seq_cst);
  int round = 0;  // across the whole sweep: the wait is bounded once, not once a slot
  for (int i = 0; i < IN_FLIGHT_SLOTS; ++i) {
    for (;;) {
      const int state = states[i].load(std::memory_order_seq_cst);
      if (state == FREE || state == REMOVING) break;
      if (state == LIVE) {
        if (move(i, LIVE, REMOVING)) {
          remove(paths[i]);
          break;
        }
        continue;  // released meanwhile
      }
      if (wait(round++)) continue;
      if (move(i, state, REMOVING)) {
        if (state == CREATING) remove(paths[i]);
        break;
      }
    }
  }
}
