// The names of the temporary files that outputs are written under before they are renamed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/path_style.h"

// Writes into `out` (room for `size` bytes) the zero-terminated path of a temporary file beside
// `final_path`: the same folder, then ".pak2bmp-", 13 lower-case letters and digits spelling
// `random`, and ".tmp". False when it doesn't fit.
[[nodiscard]] bool temporary_path_for(std::string_view final_path, PathStyle style,
                                      std::uint64_t random, char* out, std::size_t size);

// A new number for a temporary name: different on every call in this process and not the same
// from one process to the next. Safe in any thread; takes memory only on the first call.
[[nodiscard]] std::uint64_t temporary_name_random();
