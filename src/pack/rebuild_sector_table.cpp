// BGCG, EVENTCG: each range of the sector table holds one record. When every new record fits
// its range's sectors, each takes its place (zeros behind it) and nothing else moves. When one
// doesn't, every edited range takes exactly the sectors its record needs (compaction.h), and
// every later range moves by what the ranges before it gained or gave back. Ranges on exactly
// the same sectors (a table that goes down and comes back) may be edited alike and keep sharing
// them; any other sharing is refused.
#include <algorithm>

#include "base/run_state.h"
#include "pack/compaction.h"
#include "pack/rebuild.h"
#include "pack/rebuild_parts.h"
#include "pack/record_room.h"

Result<RebuiltArchive> rebuild_sector_table(const CatalogueRow& row, const IndexBlock& index,
                                            const ByteSource& original, const ArchiveLayout& layout,
                                            std::vector<NewRecord>& records) {
  RebuiltArchive out;
  std::vector<UnitSectors> units;
  // For a record on the sectors of an earlier one edited alike: that one; else itself.
  std::vector<std::size_t> leader(records.size());
  for (std::size_t r = 0; r < records.size(); ++r) {
    if (Result<void> fits = check_record_length(records[r]); !fits) return fits.error();
    leader[r] = r;
    // A range that shares its sectors with another picture's can't be given sectors of its own
    // without moving the other's bounds too: only ranges on the very same sectors, all edited
    // alike, go on sharing them.
    if (record_capacity(layout, records[r].unit, -1) == NO_PLACE) {
      const std::vector<std::int32_t> same = ranges_on_same_sectors(layout, records[r].unit);
      if (same.empty()) return Error{ErrorCode::SharedBytes, records[r].name};
      for (const std::int32_t unit : same) {
        const auto alike = std::find_if(records.begin(), records.end(), [&](const NewRecord& q) {
          return q.unit == unit && q.bytes == records[r].bytes;
        });
        if (alike == records.end()) return Error{ErrorCode::SharedBytes, records[r].name};
        leader[r] = std::min(leader[r], static_cast<std::size_t>(alike - records.begin()));
      }
    }
    const RangeLayout& range = layout.ranges[static_cast<std::size_t>(records[r].unit)];
    units.push_back({whole_sectors(range.length),
                     std::max<std::int64_t>(
                         1, whole_sectors(static_cast<std::int64_t>(records[r].length)))});
  }
  const bool relayout = needs_relayout(units);
  std::vector<Splice> splices;
  for (std::size_t r = 0; r < records.size(); ++r) {
    if (leader[r] != r) continue;
    const RangeLayout& range = layout.ranges[static_cast<std::size_t>(records[r].unit)];
    splices.push_back(record_splice(range.start, range.length,
                                    sectors_taken(units[r], relayout) *
                                        static_cast<std::int64_t>(SECTOR_SIZE), records, r));
  }
  if (!order_splices(splices)) {
    return Error{ErrorCode::SharedBytes, records[splices.front().record].name};
  }
  if (Result<void> moved = moved_table(row, index, splices, records, {}, out.table); !moved) {
    return moved.error();
  }
  out.placements = placements_of(splices, records.size());
  for (std::size_t r = 0; r < records.size(); ++r) out.placements[r] = out.placements[leader[r]];
  out.spliced = {original.size, std::move(splices)};
  if (Result<void> fits =
          check_archive_length(out.spliced.splices, records, spliced_size(out.spliced));
      !fits) {
    return fits.error();
  }
  return out;
}
