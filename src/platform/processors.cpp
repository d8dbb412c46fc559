/*
 * Picks the processor count, from the environment if set validly, otherwise from the system.
 */
#include "platform/processors.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <thread>

int processor_count() {
  if (const char* text = std::getenv("PAK2BMP_PROCESSORS")) {
    int count = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, count);
    // The whole text must be a number: "4" counts, "4x" and "0" don't.
    if (error == std::errc() && stop == end && count >= 1) return count;
  }
  const unsigned system = std::thread::hardware_concurrency();
  return system == 0 ? 1 : static_cast<int>(system);
}
