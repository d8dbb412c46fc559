// The VCDIFF writer on arbitrary instructions over an arbitrary source.
#include <cstddef>
#include <cstdint>

#include "harness/fuzz_main.h"
#include "harness/vcdiff_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fail_on_fault(check_vcdiff(data, size));
  return 0;
}
