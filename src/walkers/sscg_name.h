// The output name of an SSCG directory entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "walkers/directory_format.h"  // NAME_FIELD_SIZE

// The bytes of the 16-byte name field up to its first "." or zero byte, as Shift-JIS text that
// names one file directly in the output directory: a double-byte character (a lead byte and a
// valid trail byte) is kept as it is; a lead byte without its trail byte, a control byte, and
// each of < > : " / \ | ? * become "_". Case is kept. The name is also one that Windows writes
// as a file of that name: a device name gets a "_" in front (see below), and a space at the end,
// which Windows would drop, becomes "_".
[[nodiscard]] std::string sscg_output_name(const std::uint8_t* field);

// Whether `name` (the part before its first ".") names a device on Windows: CON, PRN, AUX, NUL,
// COM1 to COM9 or LPT1 to LPT9 in any letter case, also with spaces or dots after it. Such a
// name opens the device, with any extension, instead of a file.
[[nodiscard]] bool is_device_name(std::string_view name);
