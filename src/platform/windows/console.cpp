// Standard output on Windows. To a file or a pipe the tool writes Shift-JIS: the fixed texts as
// they are and the UTF-8 paths and names converted to code page 932, through the C runtime's
// text mode, which turns each line feed into a carriage return and a line feed. To a console it
// writes UTF-16 with WriteConsoleW instead, so that the texts read correctly whatever code page
// the console has.
#include "platform/console.h"

#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/windows/wide.h"

namespace {

// The console behind standard output, or nothing when it goes to a file, a pipe or a device
// that is no console (such as NUL, which is a character device too).
HANDLE find_stdout_console() {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return nullptr;
  if (GetFileType(handle) != FILE_TYPE_CHAR) return nullptr;
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) return nullptr;
  return handle;
}

// Standard output goes where it goes for the whole run: asked once.
HANDLE stdout_console() {
  static const HANDLE console = find_stdout_console();
  return console;
}

// `bytes` in `code_page` as UTF-16, each line feed preceded by a carriage return as text mode
// would write it.
std::wstring to_console_text(std::string_view bytes, UINT code_page) {
  std::wstring wide;
  if (bytes.empty()) return wide;
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(code_page, 0, bytes.data(), size, nullptr, 0);
  if (length <= 0) return wide;
  wide.resize(static_cast<std::size_t>(length));
  MultiByteToWideChar(code_page, 0, bytes.data(), size, wide.data(), length);
  std::wstring lines;
  lines.reserve(wide.size() + 4);
  for (const wchar_t c : wide) {
    if (c == L'\n') lines.push_back(L'\r');
    lines.push_back(c);
  }
  return lines;
}

void write_console(HANDLE console, const std::wstring& text) {
  const wchar_t* rest = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(left < 16384 ? left : 16384);
    if (!WriteConsoleW(console, rest, chunk, &written, nullptr) || written == 0) return;
    rest += written;
    left -= written;
  }
}

constexpr UINT SHIFT_JIS = 932;

// UTF-8 text in Shift-JIS, each character that has no Shift-JIS form as "?" (never a look-alike:
// "ā" is no "a").
std::string to_shift_jis(std::string_view utf8) {
  const std::wstring wide = widen(utf8);
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(SHIFT_JIS, WC_NO_BEST_FIT_CHARS, wide.data(), size,
                                         nullptr, 0, "?", nullptr);
  if (length <= 0) return std::string(wide.size(), '?');
  std::string sjis(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(SHIFT_JIS, WC_NO_BEST_FIT_CHARS, wide.data(), size, sjis.data(), length, "?",
                      nullptr);
  return sjis;
}

void write_stdout(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

}  // namespace

void console_write_text(const FixedText& text) {
  if (HANDLE console = stdout_console()) {
    write_console(console, to_console_text(text.utf8, CP_UTF8));
  } else {
    write_stdout(text.sjis);
  }
}

void console_write_bytes(std::string_view bytes) {
  if (HANDLE console = stdout_console()) {
    write_console(console, to_console_text(bytes, CP_UTF8));
  } else {
    write_stdout(to_shift_jis(bytes));
  }
}

void console_flush() { std::fflush(stdout); }

void console_write_error(std::string_view ascii_line) {
  std::fwrite(ascii_line.data(), 1, ascii_line.size(), stderr);
  std::fflush(stderr);
}
