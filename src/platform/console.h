// Standard output and standard error as the platform wants them written.
#pragma once

#include <string_view>

#include "platform/fixed_text.h"

// A fixed text on standard output, in the platform's form of it.
void console_write_text(const FixedText& text);

// Text that came from outside or names a file (paths, file names, digits), in UTF-8 (on POSIX:
// bytes as the system gave them): on POSIX as it is; on Windows converted to Shift-JIS for a
// file or a pipe ("?" for a character it lacks), to UTF-16 for a console.
void console_write_bytes(std::string_view bytes);

void console_flush();

// One line on standard error, for the cases in which there is nothing to convert and no dialog.
void console_write_error(std::string_view ascii_line);
