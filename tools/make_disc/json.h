// Just enough JSON writing for the manifest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A JSON string literal of `utf8`, escaped.
[[nodiscard]] inline std::string json_string(std::string_view utf8) {
  std::string out = "\"";
  for (const char ch : utf8) {
    // Where char is signed, bytes from 0x80 up are negative; as unsigned they miss the
    // control-character branch and pass through unchanged.
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (b < 0x20) {
      static constexpr char HEX[] = "0123456789abcdef";
      out += "\\u00";
      out += HEX[b >> 4];
      out += HEX[b & 15];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// Two lowercase digits a byte, high half first: 0x8a 0x01 gives "8a01", and empty input just the
// quotes.
[[nodiscard]] inline std::string json_hex(std::string_view bytes) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    out += HEX[b >> 4];
    out += HEX[b & 15];
  }
  return out + "\"";
}
