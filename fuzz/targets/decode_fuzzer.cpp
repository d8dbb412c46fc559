// decode_picture on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "harness/decode_check.h"
#include "harness/fuzz_main.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fail_on_fault(check_decode(data, size));
  // Zero lets libFuzzer add the input to its corpus; -1 would bar it.
  return 0;
}
