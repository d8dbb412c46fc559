#include "platform/executable.h"

#include <unistd.h>

#include <vector>

// argv[0] is whatever the caller typed or passed; the kernel knows the real file.
std::string executable_path() {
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
