// The output name of an SSCG directory entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::size_t NAME_FIELD_SIZE = 16;

// The bytes of the 16-byte name field up to its first "." or zero byte, as Shift-JIS text that
// names one file directly in the output directory: a double-byte character (a lead byte and a
// valid trail byte) is kept as it is; a lead byte without its trail byte, a control byte, and
// each of < > : " / \ | ? * become "_". Case is kept.
[[nodiscard]] std::string sscg_output_name(const std::uint8_t* field);
