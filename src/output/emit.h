// The entry for every decoded picture: it names the bitmap file and writes it.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "base/run_state.h"

// Writes the current picture: a 24-bit bitmap of half the width when the half-width
// true-colour mode is on and the width is 512 or 640, else an 8-bit palette bitmap.
// The bitmap is written under a temporary name and renamed over its own only when it is whole.
// Fails with BitmapNotCreated or TrueColourNotCreated (by the kind of bitmap) when the
// temporary file can't be created or a folder stands under the bitmap's name, and with
// WriteFailed when a write, the close or the rename fails; the temporary file is removed and
// whatever stood under the name stays. The subject is the bitmap's full path.
[[nodiscard]] Result<void> write_bitmap_file(RunState& state, std::string_view prefix,
                                             std::int32_t number);
