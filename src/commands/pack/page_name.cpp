/*
 * Compares the path's tail with each ending, lowering ASCII capitals in the path only.
 */
#include "commands/pack/page_name.h"

bool is_page_name(std::string_view path) {
  const auto ends_in = [&](std::string_view ending) {
    // A bare ".html" is refused: a name must precede the ending.
    if (path.size() <= ending.size()) return false;
    const std::string_view tail = path.substr(path.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
      char c = tail[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != ending[i]) return false;
    }
    return true;
  };
  return ends_in(".html") || ends_in(".htm");
}
