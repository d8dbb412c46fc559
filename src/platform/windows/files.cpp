// File names on Windows: the file system ignores letter case, so names are used as spelled; its
// narrow names are bytes of the ANSI code page.
#include "platform/files.h"

#include <windows.h>

#include <string>

namespace {

constexpr UINT SHIFT_JIS = 932;

// Stands for a character that the ANSI code page can't hold, as on POSIX.
constexpr char REPLACEMENT = '_';

// The Shift-JIS text in the ANSI code page, each character it can't hold replaced. Only
// characters are replaced, never bytes of one, so a trail byte such as the 0x5C of 表 never
// turns into a separator.
std::string sjis_to_ansi(std::string_view sjis) {
  const int size = static_cast<int>(sjis.size());
  const int wide_length = MultiByteToWideChar(SHIFT_JIS, 0, sjis.data(), size, nullptr, 0);
  if (wide_length <= 0) return std::string(sjis.size(), REPLACEMENT);
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  MultiByteToWideChar(SHIFT_JIS, 0, sjis.data(), size, wide.data(), wide_length);

  std::string ansi;
  for (const wchar_t c : wide) {
    char bytes[8];
    BOOL lost = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &c, 1, bytes, sizeof bytes,
                                           nullptr, &lost);
    if (length <= 0 || lost) {
      ansi.push_back(REPLACEMENT);
    } else {
      ansi.append(bytes, static_cast<std::size_t>(length));
    }
  }
  return ansi;
}

}  // namespace

std::string find_in_directory(const std::string& directory, std::string_view name) {
  std::string path = directory;
  path.append(name);
  return path;
}

std::string file_name_from_sjis(std::string_view sjis) {
  // On a Japanese system the stored bytes are already the file system's own.
  if (GetACP() == SHIFT_JIS) return std::string(sjis);
  return sjis_to_ansi(sjis);
}
