// The part of creating a temporary output file that is the same on every system: a slot for its
// name, a fresh name, and another name when one is taken.
#pragma once

#include <cstdint>
#include <string>

#include "platform/output_file.h"
#include "platform/path_style.h"

enum class NewFile {
  Created,
  NameTaken,  // a file of that name exists already: try another
  Failed,
};

// Creates a new file at `path` only if nothing is there; sets `handle` when it does.
using CreateNewFileFn = NewFile (*)(const char* path, std::intptr_t& handle);

// Finds a free name beside `final_path` and creates the file there with `create_new`, keeping
// its name in an in-flight slot (see interrupt.h) until it is committed or discarded.
[[nodiscard]] bool create_temporary_with(const std::string& final_path, PathStyle style,
                                         CreateNewFileFn create_new, OutputFile& file);
