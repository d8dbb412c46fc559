// The files the tool reads: 1ST.BIN, the archives and disc images. Opening never blocks (a FIFO
// under an archive's name would otherwise hang the run) and takes only regular files (a device
// would read as an endless or empty archive). Reads are positioned, so threads can share a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/output_file.h"

struct InputFile {
  std::intptr_t handle = -1;  // a file descriptor, or a Windows HANDLE
  std::int64_t size = 0;      // bytes, when it was opened
};

// Why an input file could not be opened, in words for a message ("no such file",
// "permission denied", "not a regular file", or the system's own text).
struct InputFileError {
  std::string reason;
};

// Opens `path` for reading. Fails, with the reason in `error` where one is given, when the file
// is missing, can't be read or is not a regular file (a folder, a FIFO, a device).
[[nodiscard]] bool open_input_file(const std::string& path, InputFile& file,
                                   InputFileError* error = nullptr);

// Reads up to `size` bytes from byte `offset`; returns how many arrived: fewer at the end of the
// file, none past it or on a read error.
[[nodiscard]] std::size_t read_input_file_at(const InputFile& file, std::int64_t offset,
                                             std::uint8_t* buffer, std::size_t size);

// Opens a file made by create_temporary_file (output_file.h), while it is still being written,
// for reading what it holds so far.
[[nodiscard]] bool open_temporary_for_reading(const OutputFile& file, InputFile& input);

// Closes an open file and marks it closed; a closed one is left alone.
void close_input_file(InputFile& file);
