// The entry for every decoded picture: it names the bitmap file and writes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/failure.h"
#include "driver/run_state.h"

// "" for a negative number; two upper-case hexadecimal digits (bits 4 to 7, 0 to 3) for 0 to
// 4,095; three (bits 8 to 11, 4 to 7, 0 to 3) from 4,096 on.
[[nodiscard]] std::string hex_suffix(std::int32_t number);

// prefix + suffix + ".BMP": the name of the file, without the output directory.
[[nodiscard]] std::string make_output_name(std::string_view prefix, std::int32_t number);

// output_dir + make_output_name(prefix, number).
[[nodiscard]] std::string make_output_path(const RunState& state, std::string_view prefix,
                                           std::int32_t number);

// Writes the current picture: a 24-bit bitmap of half the width when the half-width
// true-colour mode is on and the width is 512 or 640, else an 8-bit palette bitmap.
// Fails with PaletteCreateFailed or TrueColourCreateFailed (by the kind of bitmap) when the file
// cannot be opened, and with WriteFailed when a write or the close fails, after removing the
// partial file; the subject is the full path.
[[nodiscard]] Outcome emit_image(RunState& state, std::string_view prefix, std::int32_t number);
