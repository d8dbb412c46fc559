#include "platform/executable.h"

#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// What the kernel started: the program's file, or the dynamic loader when that was started by
// hand with the program as its argument.
std::string started_file() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    buffer.resize(buffer.size() * 2);  // possibly cut short: try again with more room
  }
}

// The program's own dynamic loader, as its PT_INTERP header names it; empty for a static one.
// The first object dl_iterate_phdr reports is the program itself.
std::string program_interpreter() {
  std::string interpreter;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
          if (info->dlpi_phdr[i].p_type == PT_INTERP) {
            *static_cast<std::string*>(data) =
                reinterpret_cast<const char*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
          }
        }
        return 1;  // the program only
      },
      &interpreter);
  return interpreter;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa = {};
  struct stat sb = {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The program's own loader, or any glibc or musl loader started by hand ("ld-linux-x86-64.so.2",
// "ld-musl-x86_64.so.1").
bool is_dynamic_loader(const std::string& path) {
  const std::string interpreter = program_interpreter();
  if (!interpreter.empty() && same_file(path, interpreter)) return true;
  const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
  return name.starts_with("ld-") && name.find(".so") != std::string_view::npos;
}

// argv[0] as a real path: relative to the current folder, links resolved.
std::string resolved(const char* argv0) {
  if (argv0 == nullptr || *argv0 == '\0') return {};
  char* real = realpath(argv0, nullptr);
  if (real == nullptr) return {};
  std::string path = real;
  std::free(real);
  return path;
}

}  // namespace

// argv[0] is whatever the caller typed or passed; the kernel knows the real file, unless the
// file it started is the loader.
std::string executable_path(const char* argv0) {
  std::string path = started_file();
  if (!path.empty() && is_dynamic_loader(path)) return resolved(argv0);
  return path;
}
