/*
 * Builds one HTML page from the manifest: a section per archive with a figure for each picture,
 * then one for each skipped unit. Pictures with a file are shown as images at their pixel size;
 * the rest get a caption with the reason. Image links are the manifest's own paths, relative to
 * the folder the page is saved in. Text from the manifest goes through escape_html before it
 * enters the page, and image paths through escape_url_path before that.
 */
#include "commands/extract/gallery.h"

#include "output/truecolour.h"
#include "texts/command_texts.h"

namespace {

// The page's frame. The style keeps each picture at its own pixel size (no smoothing when the
// browser zooms) and wraps the figures like text.
constexpr std::string_view PAGE_START =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
// Also closes the head and opens the body, so the title must be added before it and the heading
// after.
constexpr std::string_view STYLE =
    "<style>\n"
    "body { font-family: sans-serif; background: #202124; color: #e8eaed; margin: 1em; }\n"
    "h2 { border-bottom: 1px solid #5f6368; padding-bottom: 0.2em; }\n"
    "figure { display: inline-block; vertical-align: top; margin: 0.4em; }\n"
    "img { display: block; image-rendering: pixelated; background: #000; }\n"
    "figcaption { font-size: 0.8em; margin-top: 0.2em; }\n"
    "figure.missing figcaption { color: #f28b82; }\n"
    "</style>\n"
    "</head>\n"
    "<body>\n";
constexpr std::string_view PAGE_END = "</body>\n</html>\n";

constexpr std::string_view TIMES = " \xC3\x97 ";     // " × "
constexpr std::string_view DASH = " \xE2\x80\x94 ";  // " — "

std::string position_text(const ManifestPicture& picture) {
  std::string text = std::string(GALLERY_UNIT) + " " + std::to_string(picture.unit);
  if (picture.item) text += ", " + std::string(GALLERY_ITEM) + " " + std::to_string(*picture.item);
  return text;
}

void append_picture(std::string& page, const ManifestPicture& picture, bool half_width) {
  if (picture.file) {
    // The browser is told the size the file really has, so the picture isn't stretched and a
    // lazily loaded one has its room kept.
    const int width = file_width(picture, half_width);
    page += "<figure><img src=\"" + escape_html(escape_url_path(*picture.file)) + "\" width=\"" +
            std::to_string(width) + "\" height=\"" + std::to_string(picture.height) +
            "\" loading=\"lazy\" alt=\"" + escape_html(picture.stem) + "\"><figcaption>" +
            escape_html(picture.stem) + std::string(DASH) + std::to_string(width) +
            std::string(TIMES) + std::to_string(picture.height) + std::string(DASH) +
            position_text(picture) + "</figcaption></figure>\n";
    return;
  }
  // Any status but "empty" that comes without a file is shown as skipped, with a blank reason if
  // none was recorded.
  const std::string why = picture.status == "empty"
                              ? std::string(GALLERY_EMPTY_REASON)
                              : std::string(GALLERY_SKIPPED) + ": " + picture.reason.value_or("");
  page += "<figure class=\"missing\"><figcaption>" + escape_html(picture.stem) + std::string(DASH) +
          escape_html(why) + std::string(DASH) + position_text(picture) +
          "</figcaption></figure>\n";
}

}  // namespace

// Makes one pass over the input, so the '&' of an entity it has just added isn't escaped again:
// "a&b" gives "a&amp;b". Both quote marks are covered, so the result also fits in a quoted
// attribute.
std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string escape_url_path(std::string_view path) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : path) {
    // Unsigned, since a negative char would give a bad index into HEX. Byte 0xE3 becomes "%E3":
    // 0xE3 >> 4 is 14, 'E', and 0xE3 & 15 is 3.
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' ||
                       c == '~' || c == '/';
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += HEX[byte >> 4];
      out += HEX[byte & 15];
    }
  }
  return out;
}

// The manifest keeps the width before halving, so a 640-pixel picture in the half-width mode gives
// 320 here, the width of its file.
int file_width(const ManifestPicture& picture, bool half_width) {
  const bool halved = half_width && is_halved_width(picture.width);
  return halved ? picture.width / 2 : picture.width;
}

std::string gallery_html(const Manifest& manifest) {
  std::string page(PAGE_START);
  page += "<title>" + escape_html(GALLERY_TITLE) + "</title>\n";
  page += STYLE;
  page += "<h1>" + escape_html(GALLERY_TITLE) + "</h1>\n";
  for (const ManifestArchive& archive : manifest.archives) {
    page += "<section>\n<h2>" + escape_html(archive.folder) + "</h2>\n";
    for (const ManifestPicture& picture : archive.pictures) {
      // The mode comes from the manifest's options, since a picture's own width doesn't tell
      // whether it was halved.
      append_picture(page, picture, manifest.options.half_width);
    }
    for (const ManifestSkippedUnit& unit : archive.skipped_units) {
      page += "<figure class=\"missing\"><figcaption>" + escape_html(unit.label) +
              std::string(DASH) + escape_html(std::string(GALLERY_SKIPPED) + ": " + unit.reason) +
              "</figcaption></figure>\n";
    }
    page += "</section>\n";
  }
  page += PAGE_END;
  return page;
}
