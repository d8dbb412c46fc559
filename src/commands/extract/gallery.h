// index.html: a page to look at what an extract wrote. One section per archive, its pictures
// at their own size (loaded lazily), each captioned with its name, width × height and unit;
// skipped and empty pictures as a caption with the reason. One static file: its style inline,
// no script, nothing fetched from elsewhere.
#pragma once

#include <string>
#include <string_view>

#include "manifest/manifest.h"

[[nodiscard]] std::string gallery_html(const Manifest& manifest);

// Text made safe between tags and in quoted attributes: & < > " ' as character references.
[[nodiscard]] std::string escape_html(std::string_view text);

// A relative path as a URL path: every byte but letters, digits, "-._~" and "/" as %XX, so that
// a name with "#", "?", "%" or Japanese letters still finds its file.
[[nodiscard]] std::string escape_url_path(std::string_view path);

// The width of a picture's file: the half-width mode halves pictures 512 or 640 wide.
[[nodiscard]] int file_width(const ManifestPicture& picture, bool half_width);
