// make_docs: writes the manual page and the bash completion of pak2bmp, both made from the
// tables of its commands and options (src/app/options.h).
//
//   make_docs MAN_PAGE COMPLETION
#include <cstdio>
#include <fstream>
#include <string>

#include "base/version.h"
#include "completion.h"
#include "man_page.h"

namespace {

bool write(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (out) return true;
  std::fprintf(stderr, "make_docs: cannot write '%s'\n", path);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: make_docs MAN_PAGE COMPLETION\n", stderr);
    return 2;
  }
  const std::string_view bad = word_not_plain();
  if (!bad.empty()) {
    std::fprintf(stderr, "make_docs: '%.*s' can't be put into the completion script as it is\n",
                 static_cast<int>(bad.size()), bad.data());
    return 1;
  }
  const bool ok = write(argv[1], man_page(TOOL_VERSION)) && write(argv[2], bash_completion());
  return ok ? 0 : 1;
}
