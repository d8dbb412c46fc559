// reduce_colours on random pictures, palettes and edits: never an untouched pixel or a kept
// entry changed, and figures that the result gives.
#include <cstddef>
#include <cstdint>

#include "harness/fuzz_main.h"
#include "harness/reduction_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fail_on_fault(check_reduction_input(data, size));
  return 0;
}
