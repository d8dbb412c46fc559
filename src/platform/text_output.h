// Text of the commands (extract, list, help) on standard output and standard error. The text is
// UTF-8 inside the program; it goes out as UTF-8 bytes to files and pipes, and through the
// console's own wide-character call on a Windows console, so it reads right whatever the
// console's code page.
#pragma once

#include <string_view>

enum class TextStream { Output, Error };

// Writes all of `utf8`; what the system refuses (a closed pipe) is dropped.
void write_text(TextStream stream, std::string_view utf8);

// Whether the stream is a terminal (a console window on Windows), where a progress line that
// updates in place makes sense.
[[nodiscard]] bool is_terminal(TextStream stream);
