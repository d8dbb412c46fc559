// `pak2bmp pack`: edited pictures back into an archive.
#pragma once

#include <string>
#include <vector>

// Runs the command on its arguments (those after "pack"); returns the exit status.
[[nodiscard]] int run_pack(const std::vector<std::string>& arguments);
