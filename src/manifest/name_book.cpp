#include "manifest/name_book.h"

namespace {

std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::string take_name(NameBook& book, std::string_view wanted) {
  std::string key = folded(wanted);
  if (book.taken.insert(key).second) return std::string(wanted);
  // Remembering the last suffix keeps a thousand pictures of one name from trying a thousand
  // suffixes each.
  int& n = book.last_suffix[key];
  if (n < 2) n = 1;
  while (true) {
    ++n;
    const std::string suffix = "~" + std::to_string(n);
    if (book.taken.insert(key + suffix).second) return std::string(wanted) + suffix;
  }
}
