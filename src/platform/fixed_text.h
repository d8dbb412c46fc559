// A text of the tool's own, in the two encodings the platforms print.
#pragma once

#include <string_view>

// One fixed text in both of its encodings: Shift-JIS (code page 932), as a Windows build prints
// it, and UTF-8, as a POSIX build prints it. Both say the same.
struct FixedText {
  std::string_view sjis;
  std::string_view utf8;
};
