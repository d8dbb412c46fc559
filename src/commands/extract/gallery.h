// index.html: a page to look at what an extract wrote. At the top, the archives, each a link to
// its section with its count of pictures, and a filter by name; then one section per archive
// (its id made by html_id from its folder), its pictures at their own size, loaded lazily, each
// a link to its file and captioned with its name, width × height and unit; skipped and empty
// pictures as a caption with the reason. One static file: its style and its small script (the
// filter) inline, nothing fetched from elsewhere.
#pragma once

#include <string>

#include "manifest/manifest.h"

[[nodiscard]] std::string gallery_html(const Manifest& manifest);

// The width of a picture's file: the half-width mode halves pictures 512 or 640 wide.
[[nodiscard]] int file_width(const ManifestPicture& picture, bool half_width);
