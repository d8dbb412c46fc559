// The manual page's text, escaped for roff, read back by groff: it shows every character as it
// was written, with no warning, whatever the text holds (a leading "." or "'" that would make
// a request, a backslash, minus signs, characters outside ASCII).
#include "roff.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "support/temp_dir.h"

namespace {

struct Rendered {
  std::string text;      // the body's lines, joined by spaces
  std::string warnings;  // groff's standard error
};

std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer;
  std::size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    out.append(buffer.data(), got);
  pclose(pipe);
  return out;
}

// `body` as the one section of a page, rendered as plain UTF-8 text, wide enough for one line.
Rendered render(const std::string& body) {
  TempDir dir;
  dir.write("page.1", ".TH T 1\n.SH S\n" + body + "\n");
  const std::string page = dir / "page.1";
  Rendered rendered;
  rendered.warnings = output_of("groff -man -Tutf8 -ww -z '" + page + "' 2>&1");
  const std::string text =
      output_of("groff -man -Tutf8 -rLL=200n -P-cbou '" + page + "' 2>/dev/null");
  // The body's lines: indented by the section, between the heading and the footer.
  std::size_t at = text.find("\nS\n");
  for (at = at == std::string::npos ? text.size() : at + 3; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (line.empty() || line.find("T(1)") != std::string::npos) continue;
    const std::size_t first = line.find_first_not_of(' ');
    if (!rendered.text.empty()) rendered.text += ' ';
    rendered.text += line.substr(first);
  }
  return rendered;
}

struct Case {
  const char* written;
  const char* shown;
};

TEST(RoffText, GroffShowsEveryCharacterAsWritten) {
  const Case cases[] = {
      {".starts like a request", ".starts like a request"},
      {"'starts like a request too", "'starts like a request too"},
      {"a back\\slash and \\fB no font", "a back\\slash and \\fB no font"},
      {"--format png|bmp, -o DIR, comma-separated", "--format png|bmp, -o DIR, comma-separated"},
      {"width \xC3\x97 height, \xE8\xA1\xA8\xE7\xB4\x99.png",
       "width \xC3\x97 height, \xE8\xA1\xA8\xE7\xB4\x99.png"},
      {"one line\n.and the next", "one line .and the next"},
      {"\"quoted\" and \\\" not a comment", "\"quoted\" and \\\" not a comment"},
  };
  for (const Case& c : cases) {
    const Rendered rendered = render(roff_text(c.written));
    EXPECT_EQ(rendered.warnings, "") << c.written;
    EXPECT_EQ(rendered.text, c.shown) << c.written;
  }
}

TEST(RoffForm, GroffShowsTheFormAsWritten) {
  const char* forms[] = {
      "pack [OPTIONS] DISC_IMAGE PICTURES --image NEW_IMAGE [-o NEW_DISC]",
      "help [extract|list|pack]",
      "ARCHIVE [x]",
      "extract [OPTIONS] SOURCE...",
      "...a form that starts with a dot",
  };
  for (const char* form : forms) {
    const Rendered rendered = render(roff_form(form));
    EXPECT_EQ(rendered.warnings, "") << form;
    EXPECT_EQ(rendered.text, form) << form;
  }
}

}  // namespace
