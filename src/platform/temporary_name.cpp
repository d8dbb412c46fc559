#include "platform/temporary_name.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>

namespace {

constexpr std::string_view PREFIX = ".pak2bmp-";
constexpr std::string_view SUFFIX = ".tmp";
constexpr std::string_view DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz";
// 36^13 > 2^64: every number has a name of its own.
constexpr std::size_t RANDOM_DIGITS = 13;

bool is_separator(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::Windows && (c == '\\' || c == ':'));
}

// SplitMix64's finaliser: neighbouring counters give unrelated numbers.
std::uint64_t mix(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

std::uint64_t process_seed() {
  std::uint64_t seed =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  seed ^= reinterpret_cast<std::uintptr_t>(&seed);  // differs by address-space layout
  try {
    std::random_device device;
    seed ^= (static_cast<std::uint64_t>(device()) << 32) | device();
  } catch (...) {
    // No random device: the clock and the addresses must do. The names need only be hard to
    // guess; the exclusive create already keeps two files apart.
  }
  return seed;
}

}  // namespace

bool temporary_path_for(std::string_view final_path, PathStyle style, std::uint64_t random,
                        char* out, std::size_t size) {
  std::size_t folder = final_path.size();
  while (folder > 0 && !is_separator(final_path[folder - 1], style)) --folder;
  const std::size_t length = folder + PREFIX.size() + RANDOM_DIGITS + SUFFIX.size();
  if (length + 1 > size) return false;
  char* at = out;
  std::memcpy(at, final_path.data(), folder);
  at += folder;
  std::memcpy(at, PREFIX.data(), PREFIX.size());
  at += PREFIX.size();
  for (std::size_t i = 0; i < RANDOM_DIGITS; ++i) {
    *at++ = DIGITS[random % DIGITS.size()];
    random /= DIGITS.size();
  }
  std::memcpy(at, SUFFIX.data(), SUFFIX.size());
  at += SUFFIX.size();
  *at = '\0';
  return true;
}

std::uint64_t temporary_name_random() {
  static const std::uint64_t seed = process_seed();
  static std::atomic<std::uint64_t> counter{0};
  return mix(seed + 0x9E3779B97F4A7C15u * counter.fetch_add(1, std::memory_order_relaxed));
}
