// One whole run of the tool.
#pragma once

#include "base/run_state.h"

// Runs the command that argv[1] names (extract, list, pack, help, --version), or else the classic
// form, and returns the exit status (base/exit_status.h).
[[nodiscard]] int run(int argc, char** argv);

// The same, with the classic form's buffers taken from `allocate` (see allocate_buffers).
[[nodiscard]] int run(int argc, char** argv, BufferAllocator allocate);
