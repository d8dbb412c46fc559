// A small deterministic random source (SplitMix64): the same seed gives the same disc on every
// machine, since nothing depends on the standard library's distributions. Draw each value in a
// statement of its own: the order in which a call's arguments are evaluated is unspecified.
#pragma once

#include <cstdint>

struct Rng {
  std::uint64_t state;

  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A value from lo to hi, both included.
  std::int32_t range(std::int32_t lo, std::int32_t hi) {
    return lo + static_cast<std::int32_t>(next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  bool chance(int percent) { return range(0, 99) < percent; }
};
