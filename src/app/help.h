// The help texts, made from the tables of app/options.h.
#pragma once

#include <string>
#include <string_view>

#include "app/options.h"

// `pak2bmp help`: every form of the tool, one line each.
[[nodiscard]] std::string overview_help();

// `pak2bmp help COMMAND`: its forms, what it does, its options and a note on the classic form.
[[nodiscard]] std::string command_help(const CommandSpec& command);

// The command of that name, or nullptr.
[[nodiscard]] const CommandSpec* find_command(std::string_view name);
