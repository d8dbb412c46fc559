// The classic form: `pak2bmp ARCHIVE [MODE]`, or the open-file dialog when no archive is named.
#pragma once

#include "base/run_state.h"

// Converts the archive that the arguments name (or that the dialog gives), with the buffers
// taken from `allocate` (see allocate_buffers; null for the system's), and returns the exit
// status: 0 after a complete run, 1 after any failure, a skipped picture or a cancelled dialog.
[[nodiscard]] int run_classic(int argc, char** argv, BufferAllocator allocate);
