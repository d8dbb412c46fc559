// The files of one output that take their names as one set, and the folders made for it.
//
// A set is committed so that the folder holds either the whole earlier set or the whole new
// one: every target is checked before the first rename; each file that a new one replaces is
// moved aside under a temporary name, the new one takes its name, and only when all are in are
// the old ones deleted. A failure on the way, or an interruption (interrupt.h), puts back what
// was moved aside and removes the new files placed, by renames and removals alone, which a
// signal handler may make.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "platform/output_file.h"

// Like make_folders (files.h), and remembers the folders it made: an interruption of the run
// removes them again while they are empty, and so does remove_made_folders.
[[nodiscard]] bool make_output_folders(const std::string& path, std::string& reason);

// Removes the empty folders that make_output_folders made, deepest first, and forgets them.
void remove_made_folders();

// Forgets the folders made: they stay.
void keep_made_folders();

// One file of a set: written whole under its temporary name (create_temporary_file), not yet
// closed, and the name it is to take.
struct SetFile {
  OutputFile* file = nullptr;
  std::string final_path;
};

// Commits the files as one set. Committed: every file has its name, the files they replaced
// are gone. Otherwise none has, what stood under the names is back, every temporary file is
// removed, and `failed` is the file that could not take its name, `reason` the system's words
// after Failed.
[[nodiscard]] CommitResult commit_file_set(std::span<const SetFile> files, std::size_t& failed,
                                           std::string& reason);

// The system's calls that a commit is made of; a test may put failures between them.
struct FileSetCalls {
  bool (*rename_new)(const char* from, const char* to);   // fails when `to` exists
  bool (*rename_over)(const char* from, const char* to);  // replaces a file under `to`
  void (*remove)(const char* path);
  bool (*exists)(const char* path);           // anything, not following a link
  bool (*not_replaceable)(const char* path);  // see CommitResult::NotReplaceable
  bool (*close)(OutputFile& file);            // closes its handle, keeps its temporary name
  void (*begin_step)();                       // from here to end_step, no interruption cuts in
  void (*end_step)();
};

[[nodiscard]] const FileSetCalls& system_file_set_calls();

[[nodiscard]] CommitResult commit_file_set_with(const FileSetCalls& calls,
                                                std::span<const SetFile> files, std::size_t& failed,
                                                std::string& reason);

// The interruption handler's part: puts back a set being committed (or, once all its files are
// in, removes the old ones), then, after the temporary files are gone, the folders made.
// Safe in a signal handler when the calls are.
void undo_file_set_on_interrupt(const FileSetCalls& calls);
void remove_made_folders_on_interrupt(void (*remove_folder)(const char* path));
