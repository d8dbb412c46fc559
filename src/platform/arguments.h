// The command line as the program sees it.
#pragma once

#include <string>
#include <vector>

// The program's arguments in UTF-8, the program's name first. On POSIX they are `argv` as it
// is (bytes, in whatever encoding the user's locale has); on Windows they are read from the
// system's UTF-16 command line, so that every character arrives, whatever the ANSI code page
// could spell.
[[nodiscard]] std::vector<std::string> program_arguments(int argc, char** argv);
