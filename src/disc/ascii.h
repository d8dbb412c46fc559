// ASCII letter case, as disc file names and cue sheet keywords are compared: only a-z change,
// so the bytes of other encodings stay as they are.
#pragma once

#include <string>
#include <string_view>

[[nodiscard]] inline std::string ascii_upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}
