// The plan for grown files of a disc image, on arbitrary tracks and growths.
#include <cstddef>
#include <cstdint>

#include "harness/fuzz_main.h"
#include "harness/layout_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fail_on_fault(check_image_layout(data, size));
  return 0;
}
