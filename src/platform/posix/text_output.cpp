#include "platform/text_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

int descriptor(TextStream stream) {
  return stream == TextStream::Output ? STDOUT_FILENO : STDERR_FILENO;
}

}  // namespace

void write_text(TextStream stream, std::string_view utf8) {
  // What the classic messages left in the C stream goes first, so the order stays.
  std::fflush(stream == TextStream::Output ? stdout : stderr);
  const int fd = descriptor(stream);
  while (!utf8.empty()) {
    const ssize_t written = ::write(fd, utf8.data(), utf8.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    utf8.remove_prefix(static_cast<std::size_t>(written));
  }
}

bool is_terminal(TextStream stream) { return ::isatty(descriptor(stream)) == 1; }
