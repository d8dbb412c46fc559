// Text that came from outside the program (a name on a disc or in an image, a stem in a
// manifest, a file name found in a folder, a path typed by the user) as it may be shown on a
// terminal: with no control code in it.
#pragma once

#include <string>
#include <string_view>

// `text` with each control character (U+0000 to U+001F, U+007F and U+0080 to U+009F) and each
// byte that is no part of a UTF-8 character written as an escape: "\x1b", "\u009b", "\xff".
// Everything else, backslashes too, stays as it is, so that the escaping of an escaped text
// changes nothing.
[[nodiscard]] std::string printable(std::string_view text);
