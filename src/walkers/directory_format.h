// The SSCG directory: the one description of it. The directory walker (directory.cpp), pack's
// rebuild (pack/rebuild_directory.cpp) and the sample-disc generator (tools/make_disc) follow
// this page.
//
// SSCG reads no sector table: the archive begins with its own directory, its first
// DIRECTORY_SIZE bytes, which names every picture. Offsets in bytes; every field of more than
// one byte is big-endian.
//
//   .- header, 4 bytes -----.  .- entry i, 24 bytes, from 4 + 24i ----------------------------.
//   | 0         2           |  | +0     +2             +4     +5            +8               |
//   | -         entry count |  | -      start sector   -      record size   name, 16 bytes,  |
//   | (2)       u16 n       |  | (2)    u16, from the  (1)    u24           Shift JIS, up to |
//   |                       |  |        archive's start                     its first "."    |
//   `-----------------------'  `--------------------------------------------------------------'
//
// The bytes marked (1) and (2) are never read. A record begins at its start sector x 2,048 and
// is read into the chunk buffer; records lie behind the directory. Entries past DIRECTORY_SIZE
// are not read, however many the count claims.
#pragma once

#include <cstddef>

#include "base/run_state.h"  // ITEM_SIZE

// The bytes read as the directory: room for 53 entries. The directory stays in the item buffer
// for the whole walk.
inline constexpr std::size_t DIRECTORY_SIZE = 1280;
static_assert(DIRECTORY_SIZE <= ITEM_SIZE, "the directory lives in the item buffer");

inline constexpr std::size_t DIRECTORY_HEADER_SIZE = 4;
inline constexpr std::size_t DIRECTORY_COUNT_FIELD = 2;  // u16: the number of entries

inline constexpr std::size_t DIRECTORY_ENTRY_SIZE = 24;
inline constexpr std::size_t DIRECTORY_START_FIELD = 2;        // u16, within the entry
inline constexpr std::size_t DIRECTORY_RECORD_SIZE_FIELD = 5;  // u24, within the entry
inline constexpr std::size_t DIRECTORY_NAME_FIELD = 8;         // within the entry
inline constexpr std::size_t NAME_FIELD_SIZE = 16;

// Where entry `i` begins in the directory.
[[nodiscard]] constexpr std::size_t directory_entry_offset(std::size_t i) {
  return DIRECTORY_HEADER_SIZE + DIRECTORY_ENTRY_SIZE * i;
}
static_assert(DIRECTORY_NAME_FIELD + NAME_FIELD_SIZE == DIRECTORY_ENTRY_SIZE);
