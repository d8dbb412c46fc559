/*
 * Builds the whole page as one string from the manifest alone: no picture file is opened, so names
 * and sizes are those recorded there. gallery_html writes the head, has append_contents add the
 * navigation, then writes a section per archive, with append_picture adding a figure for each
 * picture. Contents and sections are tied together by the html_id of the archive's folder. The
 * filter script works on the data-name attribute that figure_start puts on every figure.
 */
#include "commands/extract/gallery.h"

#include <algorithm>
#include <cstdint>

#include "output/html.h"
#include "output/truecolour.h"
#include "texts/page_texts.h"

namespace {

// The class and the id used here are written by figure_start and append_contents, and SCRIPT looks
// the id up too, so a rename has to reach all of them.
constexpr std::string_view STYLE =
    "figure.missing figcaption { color: #f28b82; }\n"
    "figure a { display: block; }\n"
    "#_filter { font-size: 1em; margin-left: 0.5em; }\n";

// The filter: each figure whose name holds what was typed (any letter case) stays, the others
// are hidden, and so is a section left with none, with its line in the contents. The name of
// each figure is read once: on a full disc there are some 1,600.
constexpr std::string_view SCRIPT =
    "<script>\n"
    "(function () {\n"
    "  var box = document.getElementById(\"_filter\");\n"
    "  var figures = Array.from(document.querySelectorAll(\"section figure\"));\n"
    "  var names = figures.map(function (f) { return f.dataset.name.toLowerCase(); });\n"
    "  var sections = Array.from(document.querySelectorAll(\"section\"));\n"
    "  var shown = document.getElementById(\"_shown\");\n"
    "  function apply() {\n"
    "    var text = box.value.trim().toLowerCase();\n"
    "    var count = 0;\n"
    "    figures.forEach(function (f, i) {\n"
    "      f.hidden = names[i].indexOf(text) < 0;\n"
    "      if (!f.hidden) ++count;\n"
    "    });\n"
    "    sections.forEach(function (s) {\n"
    "      s.hidden = !s.querySelector(\"figure:not([hidden])\");\n"
    "      document.querySelector('nav li[data-for=\"' + s.id + '\"]').hidden = s.hidden;\n"
    "    });\n"
    "    shown.textContent = text ? count + \" / \" + figures.length : \"\";\n"
    "  }\n"
    "  box.addEventListener(\"input\", apply);\n"
    "  box.closest(\"p\").hidden = false;\n"
    "  if (box.value) apply();\n"
    "})();\n"
    "</script>\n";

// The item is tested for being present, not for being non-zero, so item 0 is still named.
// append_picture adds this text without escaping it, so both constants must be fit for HTML as
// they stand.
std::string position_text(const ManifestPicture& picture) {
  std::string text = std::string(GALLERY_UNIT) + " " + std::to_string(picture.unit);
  if (picture.item) text += ", " + std::string(GALLERY_ITEM) + " " + std::to_string(*picture.item);
  return text;
}

// Returns only the opening tag; the caller closes the figure. The name stands in a quoted
// attribute, hence the escaping, and the script reads it back as dataset.name.
std::string figure_start(std::string_view name, bool missing) {
  return std::string(missing ? "<figure class=\"missing\"" : "<figure") + " data-name=\"" +
         escape_html(name) + "\">";
}

void append_picture(std::string& page, const ManifestPicture& picture, bool half_width) {
  if (picture.file) {
    // The width of the file, not of the record: with half_width on, a picture 640 wide and 448
    // high is shown and captioned as 320 × 448, its height unchanged.
    const int width = file_width(picture, half_width);
    // URL escaping comes first and HTML escaping last, because a browser undoes them in the
    // opposite order.
    const std::string url = escape_html(escape_url_path(*picture.file));
    // With both sizes given, the browser can reserve the space before a lazily loaded picture
    // arrives, so the page doesn't jump while scrolling.
    page += figure_start(picture.stem, false) + "<a href=\"" + url + "\"><img src=\"" + url +
            "\" width=\"" + std::to_string(width) + "\" height=\"" +
            std::to_string(picture.height) + "\" loading=\"lazy\" alt=\"" +
            escape_html(picture.stem) + "\"></a><figcaption>" + escape_html(picture.stem) +
            std::string(HTML_DASH) + std::to_string(width) + std::string(HTML_TIMES) +
            std::to_string(picture.height) + std::string(HTML_DASH) + position_text(picture) +
            "</figcaption></figure>\n";
    return;
  }
  // A picture without a file whose status is anything but "empty" counts as skipped; if it has no
  // reason, nothing follows the colon.
  const std::string why = picture.status == "empty"
                              ? std::string(GALLERY_EMPTY_REASON)
                              : std::string(GALLERY_SKIPPED) + ": " + picture.reason.value_or("");
  page += figure_start(picture.stem, true) + "<figcaption>" + escape_html(picture.stem) +
          std::string(HTML_DASH) + escape_html(why) + std::string(HTML_DASH) +
          position_text(picture) + "</figcaption></figure>\n";
}

// Counts files, not records: of ten pictures with one empty and two skipped, seven are counted.
std::int64_t written_pictures(const ManifestArchive& archive) {
  return std::count_if(archive.pictures.begin(), archive.pictures.end(),
                       [](const ManifestPicture& p) { return p.file.has_value(); });
}

// The archives, each a link to its section and its count; then the filter, shown only where
// the script runs. Its ids start with "_" and a small letter, which no html_id does.
void append_contents(std::string& page, const Manifest& manifest) {
  page += "<nav>\n<h2>" + escape_html(GALLERY_CONTENTS) + "</h2>\n<ul>\n";
  for (const ManifestArchive& archive : manifest.archives) {
    // The script finds this line by data-for when it hides or shows the section of the same id, so
    // both must come from the same folder name.
    const std::string id = html_id(archive.folder);
    page += "<li data-for=\"" + id + "\"><a href=\"#" + id + "\">" + escape_html(archive.folder) +
            "</a> " + escape_html(gallery_count(written_pictures(archive))) + "</li>\n";
  }
  page += "</ul>\n<p hidden><label>" + escape_html(GALLERY_FILTER) +
          "<input type=\"search\" id=\"_filter\" autocomplete=\"off\"></label> "
          "<span id=\"_shown\"></span></p>\n</nav>\n";
}

}  // namespace

int file_width(const ManifestPicture& picture, bool half_width) {
  const bool halved = half_width && is_halved_width(picture.width);
  // Halving loses no pixel column: 512 gives 256 and 640 gives 320.
  return halved ? picture.width / 2 : picture.width;
}

std::string gallery_html(const Manifest& manifest) {
  std::string page = html_page_start(GALLERY_TITLE, STYLE, PageSources::FilesBeside);
  page += "<h1>" + escape_html(GALLERY_TITLE) + "</h1>\n";
  append_contents(page, manifest);
  for (const ManifestArchive& archive : manifest.archives) {
    page += "<section id=\"" + html_id(archive.folder) + "\">\n<h2>" + escape_html(archive.folder) +
            "</h2>\n";
    for (const ManifestPicture& picture : archive.pictures) {
      append_picture(page, picture, manifest.options.half_width);
    }
    // Units that were skipped whole come after the pictures, as figures named by their label, so
    // the filter finds them too.
    for (const ManifestSkippedUnit& unit : archive.skipped_units) {
      page += figure_start(unit.label, true) + "<figcaption>" + escape_html(unit.label) +
              std::string(HTML_DASH) +
              escape_html(std::string(GALLERY_SKIPPED) + ": " + unit.reason) +
              "</figcaption></figure>\n";
    }
    page += "</section>\n";
  }
  // The script looks up its elements as soon as it is parsed, so it has to follow the contents and
  // the sections.
  page += SCRIPT;
  page += html_page_end();
  return page;
}
