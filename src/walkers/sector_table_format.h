// The sector table: the one description of it. The sector-table and bundle walkers
// (sector_table.cpp, bundles.cpp), pack's rebuild (pack/rebuild_*.cpp), the loading of an
// archive (the classic run, sources) and the sample-disc generator (tools/) follow this page.
//
// BGCG, EVENTCG, CHARCG, PORT, TELOPCG: the category's table lies in the index block of 1ST.BIN
// (base/index_block.h), from the block offset table_first up to and including the closing entry
// at table_end (base/catalogue.h). Each entry is a big-endian u16 sector number of the archive.
//
//   block offset  table_first   table_first + 2   ...   table_end - 2   table_end
//                 .-----------.-----------------.-----.---------------.---------------.
//                 | S0  u16   | S1  u16         | ... | Sn-1  u16     | Sn  u16       |
//                 `-----------'-----------------'-----'---------------'---------------'
//                  range 0 = S0 x 2,048 up to S1 x 2,048, ..., range n-1 up to Sn x 2,048
//
// Range k runs from the sector of its own entry to the sector of the next one, so the table of
// n ranges has n + 1 entries; a table that goes down gives a range of negative length, which
// reads nothing. The low byte of PORT's closing entry is fixed up after every load.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/catalogue.h"
#include "base/sector.h"

inline constexpr std::int32_t TABLE_ENTRY_SIZE = 2;

// The sector number that the most sectors of an archive allow: a table entry (and an SSCG
// directory entry's start) holds it in 16 bits.
inline constexpr std::int64_t MAX_SECTOR = 65535;

// The number of ranges of `row`'s table.
[[nodiscard]] constexpr std::int32_t table_ranges(const CatalogueRow& row) {
  return (row.table_end - row.table_first) / TABLE_ENTRY_SIZE;
}

// Whether the first `bytes_supplied` bytes of the index block, those that came from 1ST.BIN,
// hold all of `row`'s table up to its closing entry. SSCG reads no table, so it needs none.
[[nodiscard]] constexpr bool index_covers_table(const CatalogueRow& row,
                                                std::int32_t bytes_supplied) {
  return row.walker == WalkerKind::Directory || bytes_supplied >= row.table_end + TABLE_ENTRY_SIZE;
}
