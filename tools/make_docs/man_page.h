// The manual page pak2bmp(1), made from the tables of the commands and their options
// (app/options.h), the same tables that define the command line and the help texts.
#pragma once

#include <string>
#include <string_view>

// The page's roff source (groff's man macros), for the tool of version `version`.
[[nodiscard]] std::string man_page(std::string_view version);
