// Building an output path into a string that is kept from picture to picture, so that naming a
// picture allocates nothing once the string has grown to the longest path of the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/run_state.h"

// Replaces the contents of `path` with make_output_path(state, prefix, number).
void assign_output_path(std::string& path, const RunState& state, std::string_view prefix,
                        std::int32_t number);
