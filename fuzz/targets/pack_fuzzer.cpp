// pack on random edits to random pictures of the sample disc: walked back and compared.
#include <cstddef>
#include <cstdint>

#include "harness/fuzz_main.h"
#include "harness/pack_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fail_on_fault(check_pack(data, size));
  return 0;
}
