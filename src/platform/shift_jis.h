// Shift-JIS (code page 932) text, as the disc spells the SSCG names and as a Japanese Windows
// spells paths. It lives at the bottom of the layers so that the platform's file-name
// conversions share it with the walkers.
#pragma once

#include <cstdint>

// The first byte of a double-byte character. The byte after it is the character's second half
// and may look like an ASCII letter, a "/" or a "\".
[[nodiscard]] constexpr bool is_sjis_lead_byte(std::uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
