// The reference span-chain decoder: the straightforward reading of the algorithm, bit by bit and
// marker by marker. decode_picture must give exactly its results, refusals included; the tests,
// the fuzzer and the benchmarks compare the two.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/decoder.h"

// The same contract as decode_picture.
[[nodiscard]] Result<void> decode_picture_reference(RunState& state, const std::uint8_t* record,
                                                    std::size_t record_size);
