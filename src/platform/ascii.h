// ASCII letter case, as the tool compares and upper-cases names: only a-z and A-Z change, so the
// bytes of other encodings (Shift-JIS, UTF-8) stay as they are. It lives at the bottom of the
// layers so that every layer shares it.
#pragma once

#include <string>
#include <string_view>

[[nodiscard]] constexpr char to_upper_ascii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

[[nodiscard]] inline std::string ascii_upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = to_upper_ascii(c);
  return result;
}

[[nodiscard]] constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_upper_ascii(a[i]) != to_upper_ascii(b[i])) return false;
  }
  return true;
}

// The text with its first letter in lower case, as the tool's messages take the system's words
// ("Permission denied" -> "permission denied").
[[nodiscard]] inline std::string lower_first_ascii(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}
