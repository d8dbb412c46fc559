// Building an output path into a string that is kept from picture to picture, so that naming a
// picture allocates nothing once the string has grown to the longest path of the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/run_state.h"

// A picture's stem: `prefix`, then for a number of 0 or more its hexadecimal digits: two
// upper-case digits (bits 4 to 7, 0 to 3) for 0 to 4,095, three (bits 8 to 11, 4 to 7, 0 to 3)
// from 4,096 on; nothing for a negative number. An empty stem (an SSCG entry without a name)
// is "_".
[[nodiscard]] std::string picture_stem(std::string_view prefix, std::int32_t number);

// `prefix`, the digits as above, and ".BMP": the name of the classic run's file (".BMP" for an
// SSCG entry without a name, as the classic run has always written it), without the output
// directory.
[[nodiscard]] std::string make_output_name(std::string_view prefix, std::int32_t number);

// Replaces the contents of `path` with state.output_dir + make_output_name(prefix, number).
void assign_output_path(std::string& path, const RunState& state, std::string_view prefix,
                        std::int32_t number);
