/*
 * Sends text and raw bytes unchanged through the C streams; what goes to stdout may stay buffered
 * until console_flush.
 */
#include "platform/console.h"

#include <cstdio>

void console_write_text(const FixedText& text) {
  std::fwrite(text.utf8.data(), 1, text.utf8.size(), stdout);
}

void console_write_bytes(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void console_flush() { std::fflush(stdout); }

void console_write_error(std::string_view ascii_line) {
  std::fwrite(ascii_line.data(), 1, ascii_line.size(), stderr);
}
