// The words of the HTML pages: extract's gallery (index.html) and pack's report page. Plain
// text; the pages escape it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The gallery.
extern const std::string_view GALLERY_TITLE;         // "Pictures extracted by pak2bmp"
extern const std::string_view GALLERY_EMPTY_REASON;  // "empty: the picture has no rows"
extern const std::string_view GALLERY_SKIPPED;       // "skipped"
extern const std::string_view GALLERY_UNIT;          // "unit"
extern const std::string_view GALLERY_ITEM;          // "item"
extern const std::string_view GALLERY_CONTENTS;      // "Archives"
extern const std::string_view GALLERY_FILTER;        // "Filter by name"
// "<n> pictures" ("1 picture"), an archive's count in the contents
[[nodiscard]] std::string gallery_count(std::int64_t pictures);

// pack's report page; its other words are those of pack's report lines.
extern const std::string_view REPORT_TITLE;     // "Pictures packed by pak2bmp"
extern const std::string_view REPORT_ORIGINAL;  // "Original"
// "As the game will show it (5 bits a channel)"
extern const std::string_view REPORT_SHOWN;
// "<n> files moved in the image" ("1 file")
[[nodiscard]] std::string report_files_moved(std::int64_t files);
// pack's usage error: "--report writes an HTML page, so PAGE must end in .html or .htm, not
// '<page>'"
[[nodiscard]] std::string report_not_a_page(std::string_view page);
