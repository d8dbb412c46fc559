// The pieces of the tool's HTML pages (extract's gallery, pack's report): escaping, the page's
// frame with its style inline, and pictures as data: URIs. A page made of these fetches nothing
// from elsewhere; the words on it are the caller's.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The separators of the pages' captions: "640 × 240 — range 3".
inline constexpr std::string_view HTML_TIMES = " \xC3\x97 ";     // " × "
inline constexpr std::string_view HTML_DASH = " \xE2\x80\x94 ";  // " — "

// Text made safe between tags and in quoted attributes: & < > " ' as character references.
[[nodiscard]] std::string escape_html(std::string_view text);

// A relative path as a URL path: every byte but letters, digits, "-._~" and "/" as %XX, so that
// a name with "#", "?", "%" or Japanese letters still finds its file.
[[nodiscard]] std::string escape_url_path(std::string_view path);

// An id (and a #fragment) for any text: letters, digits and "-" stay, every other byte becomes
// "_XX" (hex), so two texts never get the same id and the id needs no escaping anywhere.
[[nodiscard]] std::string html_id(std::string_view text);

// Bytes as a data: URI of the given media type, base64 ("data:image/png;base64,...").
[[nodiscard]] std::string data_uri(std::string_view media_type,
                                   std::span<const std::uint8_t> bytes);

// What a page may load besides itself, as its Content-Security-Policy says.
enum class PageSources : std::uint8_t {
  FilesBeside,  // pictures from files beside the page
  Embedded,     // nothing but its own data: URIs
};

// A page's start, to the opening of its body: UTF-8, its title (escaped here), the shared style
// and `extra_style` after it, a policy that lets it load nothing from elsewhere (and run no
// script but its own).
[[nodiscard]] std::string html_page_start(std::string_view title, std::string_view extra_style,
                                          PageSources sources);

// The end of a page begun by html_page_start.
[[nodiscard]] std::string_view html_page_end();
