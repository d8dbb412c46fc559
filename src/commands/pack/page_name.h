// The names --report takes.
#pragma once

#include <string_view>

// Whether PAGE may be written: its name ends in .html or .htm, in any letter case, so that it
// can't stand where an archive, 1ST.BIN, a picture or a disc image would.
[[nodiscard]] bool is_page_name(std::string_view path);
