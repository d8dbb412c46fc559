// The tables of app/options.h as the generated documents use them: an option's separate
// spellings, its long name, the values a choice of words takes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"

// "-o,--output": {"-o", "--output"}.
[[nodiscard]] std::vector<std::string_view> spellings(const OptionSpec& option);

// The words of a value that is a choice ("png|bmp": {"png", "bmp"}); empty for any other value.
[[nodiscard]] std::vector<std::string_view> choices(const OptionSpec& option);

// The help text's name of the option and its value: "-o, --output DIR".
[[nodiscard]] std::string option_form(const OptionSpec& option);

// The command words: those of COMMANDS, in their order.
[[nodiscard]] std::vector<std::string_view> command_words();
