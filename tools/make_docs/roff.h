// Text as roff source for a manual page (groff's man macros): escaped so that no character of
// it is read as a request or an escape, and every character outside ASCII spelled as a groff
// escape, so that groff takes the page without preconv and whatever its input encoding.
#pragma once

#include <string>
#include <string_view>

// `text` for a line of filled text: a line break in it is a space, "\\" and "-" are printed as
// they are (an option's "--" stays two minus signs, ready to copy), a line never starts with a
// control character. Blank lines (paragraph ends) are to be split off by the caller.
[[nodiscard]] std::string roff_text(std::string_view text);

// A command-line form ("pack [OPTIONS] DISC PICTURES -o NEW_DISC") with the words typed as
// they are in bold and the names of what the user fills in (upper case) in italics.
[[nodiscard]] std::string roff_form(std::string_view form);
