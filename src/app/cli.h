// The command line of the commands beside the classic run: extract, list, pack, help and
// --version. Parsed with CLI11 from the tables of app/options.h, which the tool's own help texts
// (app/help.h) are made from too.
#pragma once

#include <string_view>

// Whether `first` (argv[1]) selects these commands rather than the classic run.
[[nodiscard]] bool is_command_word(std::string_view first);

// Parses the arguments and runs the command. Returns the exit status: 0 when everything asked
// for was done, 1 when a picture was skipped or anything failed, 2 for a usage error (with a
// one-line hint to the command's own help, `pak2bmp help pack`, or to `pak2bmp help`).
[[nodiscard]] int run_command(int argc, char** argv);
