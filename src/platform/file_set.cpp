// The common part of file_set.h. The state of a commit under way, and the folders made, live in
// fixed static tables of lock-free atomics and buffers, as the interruption handler needs them
// (see in_flight_files.cpp): a commit changes them only between begin_step and end_step, so the
// handler always finds them as the files on disc are.
#include "platform/file_set.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/path_style.h"
#include "platform/system_error.h"
#include "platform/temporary_name.h"

namespace {

// The most files one set holds: 1ST.BIN and the archives, or an image and its cue sheet.
constexpr std::size_t SET_SLOTS = 32;
// Other names tried when the one chosen for a file moved aside is taken.
constexpr int ASIDE_ATTEMPTS = 16;
// The most folders remembered as made for one output.
constexpr std::size_t MADE_SLOTS = 256;

enum EntryState : int {
  NOTHING,      // nothing moved yet
  MOVED_ASIDE,  // the old file is under `aside`; its name is free
  PLACED,       // the new file has the name, the old one is under `aside`
  PLACED_NEW,   // the new file has the name, which was free before
};

enum Phase : int {
  IDLE,
  COMMITTING,  // an interruption puts back what was moved
  ALL_IN,      // an interruption removes the old files left
};

struct Entry {
  std::atomic<int> state = NOTHING;
  char final_path[IN_FLIGHT_PATH_SIZE];
  char aside[IN_FLIGHT_PATH_SIZE];
};

constinit std::atomic<int> phase = IDLE;
constinit std::atomic<std::size_t> entry_count = 0;
Entry entries[SET_SLOTS];

constinit std::atomic<std::size_t> made_count = 0;
std::size_t made_ends[MADE_SLOTS];
char made_path[IN_FLIGHT_PATH_SIZE];

// Puts back every file moved aside and removes every new file placed, the last first. Between
// begin_step and end_step, or in the handler.
void put_back(const FileSetCalls& calls) {
  for (std::size_t i = entry_count.load(); i-- > 0;) {
    Entry& e = entries[i];
    const int state = e.state.load();
    if (state == MOVED_ASIDE || state == PLACED) {
      calls.rename_over(e.aside, e.final_path);
    } else if (state == PLACED_NEW) {
      calls.remove(e.final_path);
    }
    e.state.store(NOTHING);
  }
  entry_count.store(0);
  phase.store(IDLE);
}

// Moves the file under `e.final_path` aside, under a name of its own beside it.
bool move_aside(const FileSetCalls& calls, Entry& e) {
  for (int attempt = 0; attempt < ASIDE_ATTEMPTS; ++attempt) {
    if (!temporary_path_for(e.final_path, NATIVE_PATH_STYLE, temporary_name_random(), e.aside,
                            sizeof e.aside)) {
      return false;
    }
    if (calls.exists(e.aside)) continue;
    if (!calls.rename_new(e.final_path, e.aside)) return false;
    e.state.store(MOVED_ASIDE);
    return true;
  }
  return false;
}

}  // namespace

CommitResult commit_file_set_with(const FileSetCalls& calls, std::span<const SetFile> files,
                                  std::size_t& failed, std::string& reason) {
  const auto fail = [&](std::size_t i, CommitResult result) {
    failed = i;
    if (result == CommitResult::Failed) reason = last_system_error();
    calls.begin_step();
    put_back(calls);
    calls.end_step();
    for (const SetFile& f : files) discard_output_file(*f.file);
    return result;
  };
  if (files.size() > SET_SLOTS) return fail(0, CommitResult::Failed);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].final_path.size() >= IN_FLIGHT_PATH_SIZE) return fail(i, CommitResult::Failed);
    if (files[i].file->handle != -1 && !calls.close(*files[i].file)) {
      return fail(i, CommitResult::Failed);
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (calls.not_replaceable(files[i].final_path.c_str())) {
      return fail(i, CommitResult::NotReplaceable);
    }
  }
  calls.begin_step();
  phase.store(COMMITTING);
  calls.end_step();
  for (std::size_t i = 0; i < files.size(); ++i) {
    Entry& e = entries[i];
    const std::string& name = files[i].final_path;
    calls.begin_step();
    std::memcpy(e.final_path, name.c_str(), name.size() + 1);
    e.state.store(NOTHING);
    entry_count.store(i + 1);
    const bool there = calls.exists(e.final_path);
    const bool moved = !there || move_aside(calls, e);
    calls.end_step();
    if (!moved) return fail(i, CommitResult::Failed);

    calls.begin_step();
    OutputFile& file = *files[i].file;
    const bool placed = calls.rename_new(in_flight_path(file.slot), e.final_path);
    if (placed) {
      e.state.store(there ? PLACED : PLACED_NEW);
      release_in_flight_slot(file.slot);
      file.slot = -1;
    }
    calls.end_step();
    if (!placed) return fail(i, CommitResult::Failed);
  }
  calls.begin_step();
  phase.store(ALL_IN);
  calls.end_step();
  for (std::size_t i = 0; i < files.size(); ++i) {
    calls.begin_step();
    if (entries[i].state.load() == PLACED) calls.remove(entries[i].aside);
    entries[i].state.store(NOTHING);
    calls.end_step();
  }
  calls.begin_step();
  entry_count.store(0);
  phase.store(IDLE);
  calls.end_step();
  return CommitResult::Committed;
}

CommitResult commit_file_set(std::span<const SetFile> files, std::size_t& failed,
                             std::string& reason) {
  return commit_file_set_with(system_file_set_calls(), files, failed, reason);
}

void undo_file_set_on_interrupt(const FileSetCalls& calls) {
  const int now = phase.load();
  if (now == COMMITTING) {
    put_back(calls);
  } else if (now == ALL_IN) {
    for (std::size_t i = 0; i < entry_count.load(); ++i) {
      if (entries[i].state.load() == PLACED) calls.remove(entries[i].aside);
    }
  }
}

bool make_output_folders(const std::string& path, std::string& reason) {
  install_interrupt_cleanup();  // before the first folder is there to be removed
  std::vector<std::size_t> made;
  const bool done = create_directories(path, reason, &made);
  if (!done) reason = lower_first_ascii(reason);
  if (made.empty() || path.size() >= sizeof made_path) return done;
  // One output's folders at a time: a later call forgets the earlier ones.
  made_count.store(0);
  std::memcpy(made_path, path.c_str(), path.size() + 1);
  for (std::size_t i = 0; i < made.size() && i < MADE_SLOTS; ++i) made_ends[i] = made[i];
  made_count.store(std::min(made.size(), MADE_SLOTS));
  return done;
}

void remove_made_folders() {
  const std::size_t count = made_count.exchange(0);
  for (std::size_t i = count; i-- > 0;) {
    remove_empty_folder(std::string(made_path, made_ends[i]));
  }
}

void keep_made_folders() { made_count.store(0); }

void remove_made_folders_on_interrupt(void (*remove_folder)(const char* path)) {
  const std::size_t count = made_count.exchange(0);
  char folder[IN_FLIGHT_PATH_SIZE];
  for (std::size_t i = count; i-- > 0;) {
    std::memcpy(folder, made_path, made_ends[i]);
    folder[made_ends[i]] = '\0';
    remove_folder(folder);
  }
}
