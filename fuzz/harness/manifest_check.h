// What must hold when the manifest reader meets arbitrary bytes: it refuses them with a reason
// or reads them, and what it reads, written out again, reads back as the same records.
// Returns what went wrong, or an empty string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

[[nodiscard]] std::string check_manifest(const std::uint8_t* data, std::size_t size);
