// What must hold for the encoder and the decoder together: a picture comes back unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/encoder.h"

// Builds a picture and encoder options from arbitrary bytes. Every picture fits the mask buffer
// with its end sentinel. The pixels are painted by the bytes as runs of one index and as runs
// copied from the row above, so that spans line up under each other and chains form.
struct RoundTripCase {
  std::uint8_t options_flags = 0;  // the first byte: which options the case sets
  Picture picture;
  EncodeOptions options;
};
[[nodiscard]] RoundTripCase round_trip_case(const std::uint8_t* data, std::size_t size);

// Encodes the case's picture, decodes the record from a heap block of exactly its size and
// checks that the decoder accepts it and gives back the same width, height, palette and pixels,
// and that the oracle (oracle_decoder.h) finds the record within the limits and reads the same
// pixels. Returns what went wrong, or an empty string.
[[nodiscard]] std::string check_round_trip(const RoundTripCase& c);
