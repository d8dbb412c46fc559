// Finding and naming files.
#pragma once

#include <string>
#include <string_view>

// The path to open for `name` in `directory` (empty, or ending in its separator). On Windows
// that is simply `directory` + `name`. On POSIX an entry spelled exactly `name` wins; otherwise
// the first entry, in byte order, whose name differs from it only in ASCII letter case; with
// neither, `directory` + `name`.
[[nodiscard]] std::string find_in_directory(const std::string& directory, std::string_view name);

// A file name stored as Shift-JIS text, in the encoding the platform's file names use: on
// Windows the bytes as they are when the ANSI code page is Shift-JIS (932), otherwise converted
// to the ANSI code page with "_" for each character it can't hold; on POSIX converted to UTF-8.
[[nodiscard]] std::string file_name_from_sjis(std::string_view sjis);
