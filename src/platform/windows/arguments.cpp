#include "platform/arguments.h"

#include "platform/windows/wide.h"

namespace {

struct StartupInfo {
  int new_mode;
};

}  // namespace

// The C runtime's own split of the UTF-16 command line, by the rules that gave the narrow argv
// (quotes, backslashes before quotes, no wildcard expansion). It lives in msvcrt.dll, which the
// program imports anyway; CommandLineToArgvW would bring in shell32, and user32 with it, whose
// start is costly (see the dialog).
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int wildcards,
                              StartupInfo* startup);

std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = nullptr;
  wchar_t** environment = nullptr;
  StartupInfo startup{0};
  std::vector<std::string> arguments;
  if (__wgetmainargs(&count, &wide, &environment, 0, &startup) != 0 || wide == nullptr) {
    // Not expected; the narrow arguments are better than none.
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
  }
  for (int i = 0; i < count; ++i) arguments.push_back(narrow(wide[i]));
  return arguments;
}
