// Text at the edge of the Windows calls: inside the program every string is UTF-8; the system's
// wide calls take UTF-16.
#pragma once

#include <string>
#include <string_view>

// UTF-8 as UTF-16. A byte that is not part of valid UTF-8 becomes U+FFFD.
[[nodiscard]] std::wstring widen(std::string_view utf8);

// UTF-16 as UTF-8. A lone surrogate becomes U+FFFD.
[[nodiscard]] std::string narrow(std::wstring_view wide);

// A UTF-8 path as the wide file calls want it. A path too long for the classic limits is made
// absolute and given the \\?\ prefix (\\?\UNC\ for a network path), with "/" turned into "\" and
// "." and ".." resolved, as the prefix switches those rules off; a shorter path, or one that has
// a \\?\ or \\.\ prefix already, goes through as it is.
[[nodiscard]] std::wstring windows_path(std::string_view utf8);
