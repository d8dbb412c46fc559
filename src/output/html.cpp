/*
 * Builds the text of the HTML pages as strings. A page is html_page_start, the caller's body, then
 * html_page_end; the start brings the security policy and the inline style. Text from outside goes
 * into the body through the encoder for its place: escape_html for text and attributes,
 * escape_url_path for links to files, html_id for ids, data_uri for pictures held in the page.
 */
#include "output/html.h"

namespace {

constexpr char HEX[] = "0123456789ABCDEF";

// ASCII ranges only, so the locale plays no part. "_" is left out because html_id uses it as its
// escape mark; escape_url_path adds it back itself.
bool plain_id_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// The style both pages share: dark, pictures at their own pixel size (no smoothing when the
// browser zooms), figures wrapped like text, the contents and the captions small.
constexpr std::string_view SHARED_STYLE =
    "body { font-family: sans-serif; background: #202124; color: #e8eaed; margin: 1em; }\n"
    "a { color: #8ab4f8; }\n"
    "h2 { border-bottom: 1px solid #5f6368; padding-bottom: 0.2em; }\n"
    "figure { display: inline-block; vertical-align: top; margin: 0.4em; }\n"
    "img { display: block; image-rendering: pixelated; background: #000; }\n"
    "figcaption { font-size: 0.8em; margin-top: 0.2em; }\n"
    "nav ul { list-style: none; padding: 0; display: flex; flex-wrap: wrap; gap: 0.4em 1.5em; }\n"
    "[hidden] { display: none !important; }\n";

// Under default-src 'none' whatever isn't listed is blocked, so an Embedded page, with no
// script-src, runs no script at all. Both need 'unsafe-inline' for styles, or the page's own style
// element would be ignored.
std::string_view policy(PageSources sources) {
  switch (sources) {
    case PageSources::Embedded:
      return "default-src 'none'; img-src data:; style-src 'unsafe-inline'";
    case PageSources::FilesBeside:
      break;
  }
  return "default-src 'none'; img-src 'self' file: data:; style-src 'unsafe-inline'; "
         "script-src 'unsafe-inline'";
}

}  // namespace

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
  std::string out;
  for (const char c : path) {
    // Unsigned, because a negative char would give a negative index into HEX. Byte 0xE3 becomes
    // "%E3".
    const auto byte = static_cast<unsigned char>(c);
    if (plain_id_byte(byte) || c == '.' || c == '_' || c == '~' || c == '/') {
      out += c;
    } else {
      out += '%';
      out += HEX[byte >> 4];
      out += HEX[byte & 15];
    }
  }
  return out;
}

std::string html_id(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // A "_" in the text becomes "_5F", which keeps ids apart: "a " gives "a_20", while "a_20"
    // gives "a_5F20".
    if (plain_id_byte(byte)) {
      out += c;
    } else {
      out += '_';
      out += HEX[byte >> 4];
      out += HEX[byte & 15];
    }
  }
  return out;
}

std::string data_uri(std::string_view media_type, std::span<const std::uint8_t> bytes) {
  static constexpr char BASE64[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out = "data:" + std::string(media_type) + ";base64,";
  // Four characters for each group of three bytes, the last one rounded up: 4 bytes make 2 groups,
  // 8 characters.
  out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) |
                            bytes[i + 2];
    out += BASE64[(v >> 18) & 63];
    out += BASE64[(v >> 12) & 63];
    out += BASE64[(v >> 6) & 63];
    out += BASE64[v & 63];
  }
  // One or two bytes are left; the missing ones count as zero bits and "=" fills the group to four
  // characters. "M" gives "TQ==" and "Ma" gives "TWE=".
  if (const std::size_t left = bytes.size() - i; left > 0) {
    const std::uint32_t v =
        (std::uint32_t{bytes[i]} << 16) | (left == 2 ? std::uint32_t{bytes[i + 1]} << 8 : 0);
    out += BASE64[(v >> 18) & 63];
    out += BASE64[(v >> 12) & 63];
    out += left == 2 ? BASE64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string html_page_start(std::string_view title, std::string_view extra_style,
                            PageSources sources) {
  std::string page =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"";
  page += policy(sources);
  // The title is escaped but extra_style goes in as it is, so it must be valid CSS without a
  // closing style tag.
  page += "\">\n<title>" + escape_html(title) + "</title>\n<style>\n";
  page += SHARED_STYLE;
  page += extra_style;
  page += "</style>\n</head>\n<body>\n";
  return page;
}

std::string_view html_page_end() { return "</body>\n</html>\n"; }
