// The disc-image reader on arbitrary bytes: as a cue sheet, and as a bare image (raw sectors
// unwrapped, the ISO 9660 walk, every file found read through).
#include <cstddef>
#include <cstdint>

#include "harness/disc_check.h"
#include "harness/fuzz_main.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fail_on_fault(check_disc_image(data, size));
  return 0;
}
