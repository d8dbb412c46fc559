// The span-chain picture encoder, the inverse of the decoder: pack writes every changed picture
// with it, and the tests, the fuzz corpus, the benchmarks and the sample disc use it too.
#pragma once

#include <cstdint>
#include <vector>

#include "base/run_state.h"

struct Picture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint8_t palette[PALETTE_SIZE] = {};  // 256 big-endian colour words
  std::vector<std::uint8_t> indices;        // width * height palette indices, top row first
};

enum class StreamOrder : std::uint8_t {
  ChainThenColour,  // mask, chain, colour
  ColourThenChain,  // mask, colour, chain
};

struct EncodeOptions {
  bool chains = true;  // link spans to later spans of the same index below them
  StreamOrder order = StreamOrder::ChainThenColour;
  std::uint32_t gap_after_mask = 0;  // spare bytes between the mask stream and the next one
  std::uint32_t gap_between = 0;     // spare bytes between the chain and colour streams
  std::uint8_t gap_fill = 0;         // what the spare bytes hold
  std::uint8_t header_byte4 = 0;     // the bytes the decoder does not read
  std::uint8_t header_byte8 = 0;
  std::uint32_t overshoot = 0;  // when the picture ends in a run of span starts, make it this many
                                // pixels longer than the picture
};

// A record that decode_picture turns back into exactly `picture`.
[[nodiscard]] std::vector<std::uint8_t> encode_picture(const Picture& picture,
                                                       const EncodeOptions& options = {});
