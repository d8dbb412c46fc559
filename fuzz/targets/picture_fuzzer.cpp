// The picture reader (PNG and BMP, as pack reads an edited picture) on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "harness/fuzz_main.h"
#include "harness/picture_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fail_on_fault(check_picture(data, size));
  return 0;
}
