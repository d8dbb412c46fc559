// The entry for every decoded picture: it names the bitmap file and writes it.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/failure.h"
#include "base/run_state.h"

// Writes the current picture: a 24-bit bitmap of half the width when the half-width
// true-colour mode is on and the width is 512 or 640, else an 8-bit palette bitmap.
// Fails with PaletteCreateFailed or TrueColourCreateFailed (by the kind of bitmap) when the file
// cannot be opened, and with WriteFailed when a write or the close fails, after removing the
// partial file; the subject is the full path.
[[nodiscard]] Outcome emit_image(RunState& state, std::string_view prefix, std::int32_t number);
