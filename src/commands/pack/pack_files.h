// Reading a source whole, and writing a set of files so that either all of them end up under
// their final names or none does. Paths are UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/byte_source.h"
#include "base/result.h"
#include "pack/splice.h"
#include "platform/file_set.h"
#include "platform/input_file.h"
#include "platform/output_file.h"

// All the bytes of a source (a file's extent in a disc image); false when it ends early.
[[nodiscard]] bool read_whole_source(const ByteSource& source, std::vector<std::uint8_t>& bytes);

// A file to write, and where its bytes come from.
struct StagedFile {
  std::string path;                                  // the final name
  const std::vector<std::uint8_t>* bytes = nullptr;  // what it holds, or else:
  std::string copy_of;                               // a file whose bytes it holds, whole; or else
  const InputFile* open_file = nullptr;              // that file, open, whose bytes it takes, or
  const ByteSource* source = nullptr;                // a source whose bytes it takes:
  const std::vector<Stretch>* stretches = nullptr;   // in these stretches; whole without them
};

// Files being written, each under a temporary name beside its final one
// (platform/output_file.h), on a thread of their own; renamed only when all are complete. What
// is not committed when it ends is removed: an early return leaves nothing behind.
struct StagedWrite {
  std::vector<StagedFile> files;
  std::vector<OutputFile> temporaries;
  std::vector<std::string> reasons;  // why a file could not be written
  std::vector<char> written;         // whether it was
  std::thread thread;
  std::size_t waited = 0;  // the files whose writing is over

  StagedWrite() = default;
  StagedWrite(const StagedWrite&) = delete;
  StagedWrite& operator=(const StagedWrite&) = delete;
  ~StagedWrite();
};

// Starts writing `files` on their own thread, up to `jobs` of them at once, behind any started
// before; returns at once.
void start_writing(StagedWrite& staged, std::vector<StagedFile> files, std::size_t jobs);

// Waits until every file started is written. WriteFailed for the first that was not, in the
// order of the files, that file's path its subject.
[[nodiscard]] Result<void> wait_for_writing(StagedWrite& staged);

// Drops file `i`: its temporary file is removed, and it takes no final name.
void drop_staged_file(StagedWrite& staged, std::size_t i);

// Gives every file written and not dropped its final name, in one set (platform/file_set.h)
// with the files of `also`: when one can't take its name, what stood under every name is as it
// was; WriteFailed, the path of the file that could not take its name its subject. Call after
// wait_for_writing.
[[nodiscard]] Result<void> commit_all_or_none(StagedWrite& staged, std::span<const SetFile> also);
