// The ending shared by every fuzz target: a broken property is a crash that libFuzzer keeps.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

inline void fail_on_fault(const std::string& fault) {
  if (fault.empty()) return;
  std::fprintf(stderr, "pak2bmp fuzz check failed: %s\n", fault.c_str());
  std::abort();
}

// The walkers print their countdown and messages to standard output; millions of runs would
// flood the log. PAK2BMP_FUZZ_STDOUT=1 keeps it, for looking at one case.
inline void silence_stdout() {
  const char* keep = std::getenv("PAK2BMP_FUZZ_STDOUT");
  if (keep == nullptr || std::string(keep) != "1") {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  }
}
