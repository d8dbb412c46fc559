// The manifest reader on arbitrary bytes, and the writer on whatever it accepts.
#include <cstddef>
#include <cstdint>

#include "harness/fuzz_main.h"
#include "harness/manifest_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fail_on_fault(check_manifest(data, size));
  return 0;
}
