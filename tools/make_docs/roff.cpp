#include "roff.h"

#include <cstdint>
#include <cstdio>

namespace {

// The UTF-8 sequence at the start of `text`: its code point and length (a byte that starts no
// sequence is taken as that code point, one byte long).
std::pair<std::uint32_t, std::size_t> next_code_point(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 1;
  if (length > text.size()) length = 1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) length = 1;
  }
  if (length == 1) return {lead, 1};
  std::uint32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (byte(i) & 0x3F);
  return {code, length};
}

bool is_upper(char c) { return (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_word(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

}  // namespace

std::string roff_text(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const auto [code, length] = next_code_point(text);
    text.remove_prefix(length);
    if (code >= 0x80) {
      char escape[16];
      std::snprintf(escape, sizeof escape, "\\[u%04X]", static_cast<unsigned>(code));
      out += escape;
      continue;
    }
    const char c = static_cast<char>(code);
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else if (c == '\n' || c == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      // A "." or "'" that starts the line would make it a request.
      if ((c == '.' || c == '\'') && out.empty()) out += "\\&";
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string roff_form(std::string_view form) {
  std::string out;
  std::size_t i = 0;
  while (i < form.size()) {
    if (!is_word(form[i])) {
      std::size_t end = i;
      while (end < form.size() && !is_word(form[end])) ++end;
      out += roff_text(form.substr(i, end - i));
      // roff_text drops a trailing space: the words around it must stay apart.
      if (form[end - 1] == ' ') out += ' ';
      i = end;
      continue;
    }
    std::size_t end = i;
    bool upper = true;
    while (end < form.size() && is_word(form[end])) {
      upper = upper && (is_upper(form[end]) || (end > i && form[end] >= '0' && form[end] <= '9'));
      ++end;
    }
    out += (upper ? "\\fI" : "\\fB") + roff_text(form.substr(i, end - i)) + "\\fR";
    i = end;
  }
  if (out.starts_with(".") || out.starts_with("'")) out.insert(0, "\\&");
  return out;
}
