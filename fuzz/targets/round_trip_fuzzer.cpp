// A picture built from arbitrary bytes goes through the encoder and the decoder unchanged.
#include <cstddef>
#include <cstdint>

#include "harness/fuzz_main.h"
#include "harness/round_trip_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fail_on_fault(check_round_trip(round_trip_case(data, size)));
  return 0;
}
