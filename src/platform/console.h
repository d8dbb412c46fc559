// Standard output and standard error as the platform wants them written.
#pragma once

#include <string_view>

#include "platform/fixed_text.h"

// A fixed text on standard output, in the platform's form of it.
void console_write_text(const FixedText& text);

// Bytes that came from outside or name a file (paths, file names, digits): on POSIX as they are;
// on Windows in the ANSI code page, converted when standard output is a console.
void console_write_bytes(std::string_view bytes);

void console_flush();

// One line on standard error, for the cases in which there is nothing to convert and no dialog.
void console_write_error(std::string_view ascii_line);
