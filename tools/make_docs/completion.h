// The bash completion of pak2bmp, made from the tables of the commands and their options
// (app/options.h), the same tables that define the command line and the help texts.
#pragma once

#include <string>
#include <string_view>

// The script: sourced (or loaded by bash-completion from
// share/bash-completion/completions/pak2bmp), it completes the command words, each command's
// options, the values of a choice (--format png|bmp), folders for -o and file names for the
// operands.
[[nodiscard]] std::string bash_completion();

// A command word, option name or value of a choice that the script can't hold as it is (one
// with a space or a shell character), if any: it must not be made then. Empty when there is
// none.
[[nodiscard]] std::string_view word_not_plain();
