// The fuzz checks' oracle: an independent, deliberately plain decoder of span-chain picture
// records, written from the format's description (codec/span_chain_format.h) and not from either
// decoder of src/codec. It works in vectors of its own, paints every span in full within a
// painting budget, and stops at the first limit that a record breaks, so it can say for any
// bytes whether they form a record within the limits, and what picture that is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct OraclePicture {
  // Within the limits of the format and the buffers: the picture fits the mask buffer with its
  // sentinel, the width is not 0 unless the height is, no mask run code has a prefix of 31 ones
  // or more, no run of span starts reaches past the mask buffer, every chain step lands inside
  // the picture, and every bit and colour byte used lies in the record.
  bool within_limits = false;
  // Otherwise, the first limit the record breaks, or that the record would take too long to
  // paint in full to be checked.
  const char* broken_limit = "";
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height palette indices
};

// Decodes `size` bytes. The bit reader's read-ahead past the last bit used never changes the
// picture, so bytes past the end read as zero; a bit used past the end breaks the limits.
[[nodiscard]] OraclePicture decode_with_oracle(const std::uint8_t* record, std::size_t size);
