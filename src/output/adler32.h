// zlib's Adler-32, with the same value, by SSSE3 where the processor has it (about five times
// zlib's own speed), for the checksums of whole disc images.
#pragma once

#include <cstddef>
#include <cstdint>

// The Adler-32 of `size` bytes after those whose Adler-32 is `adler` (1 for none).
[[nodiscard]] std::uint32_t fast_adler32(std::uint32_t adler, const std::uint8_t* bytes,
                                         std::size_t size);
