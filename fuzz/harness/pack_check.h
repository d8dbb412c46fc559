// The check behind the pack fuzz target: random edits to random pictures of the small sample
// disc, packed, the rebuilt archive walked back and compared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Returns the fault found, or an empty string.
[[nodiscard]] std::string check_pack(const std::uint8_t* data, std::size_t size);
