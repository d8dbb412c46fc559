// Copying part of an input file onto the end of an output file, by the system's own copy where
// it has one (the bytes then never pass through the process; a file system that can share
// blocks between files may share them), else through a buffer.
#pragma once

#include <cstdint>

#include "platform/input_file.h"
#include "platform/output_file.h"

// How a copy ended: `copied` bytes arrived; `write_failed` when the system refused to write
// (its words are in last_system_error()). A copy that ends early without a refused write met
// the end of the input file, or a read that failed.
struct CopyResult {
  std::int64_t copied = 0;
  bool write_failed = false;
};

// Copies `length` bytes of `in` from byte `from` onto the end of `out`.
[[nodiscard]] CopyResult copy_file_part(const InputFile& in, std::int64_t from, std::int64_t length,
                                        OutputFile out);

// The same through a buffer of the process: the way on a system without a copy of its own, and
// where the system's copy declines the pair of files.
[[nodiscard]] CopyResult copy_file_part_in_pieces(const InputFile& in, std::int64_t from,
                                                  std::int64_t length, OutputFile out);
