// The files the tool writes, through the system's own calls: opening one takes no memory of the
// process's (a C stream would take its own buffer and record on every open), so a run allocates
// nothing per picture.
//
// A file is written under a temporary name beside its final one and renamed over it only when
// it is whole: a reader never sees half a file, two writers never mix theirs, and a link, FIFO
// or device that stands under the final name is replaced, never written through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct OutputFile {
  std::intptr_t handle = -1;  // a file descriptor, or a Windows HANDLE
  int slot = -1;              // where its temporary name is kept (see interrupt.h), or -1
};

// Creates a new, empty file for what will stand at `final_path`: in the same folder, under a
// name of its own that begins with "." and ends in ".tmp", created only if no file of that name
// exists (never through a link). An interruption of the process removes it. False when it can't
// be created; then nothing is left behind.
[[nodiscard]] bool create_temporary_file(const std::string& final_path, OutputFile& file);

// How committing a temporary file ended.
enum class CommitResult {
  Committed,       // it now stands under the final name
  NotReplaceable,  // what stands under the final name can't be replaced: a folder, or on
                   // Windows a read-only file (as creating a file there would fail)
  Failed,          // the close or the rename failed
};

// Closes a file made by create_temporary_file that is whole, ahead of its commit_output_file
// (which then only renames it), and starts its way to the disc where the system lets a program
// ask: so a writer thread does that part, not the thread that renames. False when the close
// fails; then the temporary file is removed.
[[nodiscard]] bool close_before_commit(OutputFile& file);

// Closes a file made by create_temporary_file (unless close_before_commit has) and renames it
// over `final_path`, replacing
// whatever file, link or special file stands there. On failure the temporary file is removed.
[[nodiscard]] CommitResult commit_output_file(OutputFile& file, const std::string& final_path);

// Writes `size` bytes to `path` through a temporary file, replacing a file that is there. On
// failure the temporary file is gone; after Failed, `reason` has the system's words.
[[nodiscard]] CommitResult save_file(const std::string& path, const void* data, std::size_t size,
                                     std::string& reason);

// A hold on the file that stands at `path` now, or -1 when there is none to hold (nothing is
// there, or the system has no such holds: only Linux does). While it is held, renaming another
// file over it leaves the old file's blocks in place; they are freed when the hold is released,
// on the thread that releases it, which on ext4 is most of the cost of replacing a file.
[[nodiscard]] std::intptr_t hold_file_at(const std::string& path);

// Releases a hold from hold_file_at (nothing for -1).
void release_file_hold(std::intptr_t hold);

// Closes a file made by create_temporary_file and removes it.
void discard_output_file(OutputFile& file);

// Creates the file at `path`, or empties the one that is there, for writing, following a link
// that stands there. Only for a file that nothing else can be at: bitmaps go through
// create_temporary_file.
[[nodiscard]] bool create_output_file(const std::string& path, OutputFile& file);

// Writes all `size` bytes, or returns false.
[[nodiscard]] bool write_output_file(OutputFile file, const void* data, std::size_t size);
// Writes all `size` bytes over those from byte `offset` of the file, or returns false. Where the
// next write_output_file goes afterwards is not said: a file is written on its end or patched,
// not both.
[[nodiscard]] bool write_output_file_at(OutputFile file, std::int64_t offset, const void* data,
                                        std::size_t size);

// Closes the file; false when the system reports that what was written didn't all arrive.
[[nodiscard]] bool close_output_file(OutputFile file);
