// The bundle: the one description of it. The bundle walker (bundles.cpp), pack's rebuild
// (pack/rebuild_bundles.cpp) and the sample-disc generator (tools/make_disc) follow this page.
//
// CHARCG, PORT, TELOPCG: every range of the category's sector table is one bundle, read whole
// into the chunk buffer. Offsets in bytes from the bundle's first byte; every field of more than
// one byte is big-endian.
//
//   .- header, 4 bytes -----.  .- entry i, 8 bytes, from 4 + 8i ---------------------------.
//   | 0         2           |  | +0        +1             +4        +5                    |
//   | -         item count  |  | -         item offset    -         item size             |
//   | (2)       u16 n       |  | (1)       u24, from the  (1)       u24                   |
//   |                       |  |           bundle's start                                 |
//   `-----------------------'  `----------------------------------------------------------'
//   .- items --------------------------------------------------------------------------------.
//   | anywhere in the bundle, in any order, each where its entry says; entries may share one |
//   `----------------------------------------------------------------------------------------'
//
// The bytes marked (1) and (2) are never read. An item of at least MIN_PICTURE_ITEM bytes is a
// picture record (it takes a number); a smaller one is something else and is passed over. An
// item reaches at most the end of what was read of the bundle, and at most ITEM_SIZE bytes of
// it are taken (base/run_state.h).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t BUNDLE_HEADER_SIZE = 4;
inline constexpr std::size_t BUNDLE_COUNT_FIELD = 2;  // u16: the number of entries

inline constexpr std::size_t BUNDLE_ENTRY_SIZE = 8;
inline constexpr std::size_t BUNDLE_ITEM_OFFSET_FIELD = 1;  // u24, within the entry
inline constexpr std::size_t BUNDLE_ITEM_SIZE_FIELD = 5;    // u24, within the entry

// Where entry `i` begins in the bundle.
[[nodiscard]] constexpr std::size_t bundle_entry_offset(std::size_t i) {
  return BUNDLE_HEADER_SIZE + BUNDLE_ENTRY_SIZE * i;
}

// Smaller items are not picture records: a record's header alone takes 524 bytes, and a
// picture item is never stored shorter than this (pack pads a shorter record to it).
inline constexpr std::size_t MIN_PICTURE_ITEM = 544;
