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
