// The files the bitmaps go to, written straight through the system's own calls: opening one
// takes no memory of the process's (a C stream would take its own buffer and record on every
// open), so a run allocates nothing per picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct OutputFile {
  std::intptr_t handle = -1;  // a file descriptor, or a Windows HANDLE
};

// Creates the file at `path`, or empties the one that is there, for writing.
[[nodiscard]] bool create_output_file(const std::string& path, OutputFile& file);

// Writes all `size` bytes, or returns false.
[[nodiscard]] bool write_output_file(OutputFile file, const void* data, std::size_t size);

// Closes the file; false when the system reports that what was written didn't all arrive.
[[nodiscard]] bool close_output_file(OutputFile file);
