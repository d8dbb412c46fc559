// What must hold when decode_picture meets arbitrary bytes. Shared by the fuzz targets and the
// regression tests, which run every case kept under fuzz/regressions through the same checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Decodes `size` bytes as one picture record and checks that
// - the record, copied into a heap block of exactly its size, and the pixel and mask buffers,
//   each exactly sized, are the only memory touched (AddressSanitizer sees the rest);
// - an accepted record gives the width, height and palette that it stores, and a picture that
//   fits the mask buffer with its end sentinel;
// - decoding the record again, over different stale bytes in the buffers, gives the same
//   answer and, when accepted, the same pixels;
// - an accepted record stays accepted, with the same picture, when bytes follow it;
// - a record within the limits of the format (as the oracle (oracle_decoder.h) judges it: among
//   others, every bit and colour byte that the picture uses lies in the record, though the bit
//   reader's read-ahead may go past it) is accepted and gives the oracle's picture.
// Returns what went wrong, or an empty string.
[[nodiscard]] std::string check_decode(const std::uint8_t* data, std::size_t size);
