// One whole run of the tool.
#pragma once

#include "base/run_state.h"

// Converts the archive that the arguments name (or that the dialog gives) and returns the exit
// status: 0 after a complete run, 1 after any failure, a skipped picture or a cancelled dialog.
[[nodiscard]] int run(int argc, char** argv);

// The same, with the buffers taken from `allocate` (see allocate_buffers).
[[nodiscard]] int run(int argc, char** argv, BufferAllocator allocate);
