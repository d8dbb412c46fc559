// What must hold when `list` meets an arbitrary archive and sector table: the case is split as
// for check_walk (walk_check.h). The listing's walk runs twice, through an archive in memory,
// and
// - every picture's offset and length lie within the archive, its CRC-32 is that of the
//   archive's bytes there, and its width and height are the first four of those bytes;
// - no two pictures share a stem, letter case ignored, and a renamed one is its plain stem with
//   "~2", "~3" ...;
// - unit and item positions are those of the walker (item only for bundles);
// - both walks give the same listing.
// Returns what went wrong, or an empty string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/catalogue.h"

[[nodiscard]] std::string check_list(WalkerKind kind, const std::uint8_t* data, std::size_t size);
