// The bundle walker on an arbitrary archive and sector table, with the classic conversion and
// with the listing of `list` as its consumers.
#include <cstddef>
#include <cstdint>

#include "harness/fuzz_main.h"
#include "harness/list_check.h"
#include "harness/walk_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  silence_stdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fail_on_fault(check_walk(WalkerKind::Bundle, data, size));
  fail_on_fault(check_list(WalkerKind::Bundle, data, size));
  return 0;
}
