#include "texts/page_texts.h"

#include "texts/numbers.h"

// "Pictures extracted by pak2bmp"
extern const std::string_view GALLERY_TITLE = "Pictures extracted by pak2bmp";
// "empty: the picture has no rows"
extern const std::string_view GALLERY_EMPTY_REASON = "empty: the picture has no rows";
// "skipped"
extern const std::string_view GALLERY_SKIPPED = "skipped";
// "unit"
extern const std::string_view GALLERY_UNIT = "unit";
// "item"
extern const std::string_view GALLERY_ITEM = "item";
// "Archives"
extern const std::string_view GALLERY_CONTENTS = "Archives";
// "Filter by name"
extern const std::string_view GALLERY_FILTER = "Filter by name";

std::string gallery_count(std::int64_t pictures) {
  return counted(pictures, "picture", "pictures");
}
