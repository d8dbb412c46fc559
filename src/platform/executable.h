// Where the running program lives.
#pragma once

#include <string>

// The full path of the running executable, whatever was typed to start it; empty if unknown.
[[nodiscard]] std::string executable_path();
