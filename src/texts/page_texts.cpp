#include "texts/page_texts.h"

#include "texts/numbers.h"
#include "texts/printable.h"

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

// "Pictures packed by pak2bmp"
extern const std::string_view REPORT_TITLE = "Pictures packed by pak2bmp";
// "Original"
extern const std::string_view REPORT_ORIGINAL = "Original";
// "As the game will show it (5 bits a channel)"
extern const std::string_view REPORT_SHOWN = "As the game will show it (5 bits a channel)";

std::string report_not_a_page(std::string_view page) {
  return "--report writes an HTML page, so PAGE must end in .html or .htm, not '" +
         printable(page) + "'";
}

std::string report_files_moved(std::int64_t files) {
  return counted(files, "file", "files") + " moved in the image";
}

std::string gallery_count(std::int64_t pictures) {
  return counted(pictures, "picture", "pictures");
}
