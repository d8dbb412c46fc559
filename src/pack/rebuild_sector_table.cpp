// BGCG, EVENTCG: each range of the sector table holds one record. When every new record fits
// its range's sectors, each takes its place (zeros behind it) and nothing else moves. When one
// doesn't, every edited range takes exactly the sectors its record needs (compaction.h), and
// every later range moves by what the ranges before it gained or gave back.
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
  for (std::size_t r = 0; r < records.size(); ++r) {
    if (Result<void> fits = check_record_length(records[r]); !fits) return fits.error();
    // A range that shares its sectors with another picture's can't be given sectors of its own
    // without moving the other's bounds too.
    if (record_capacity(layout, records[r].unit, -1) == NO_PLACE) {
      return Error{ErrorCode::SharedBytes, records[r].name};
    }
    const RangeLayout& range = layout.ranges[static_cast<std::size_t>(records[r].unit)];
    units.push_back({whole_sectors(range.length),
                     std::max<std::int64_t>(
                         1, whole_sectors(static_cast<std::int64_t>(records[r].length)))});
  }
  const bool relayout = needs_relayout(units);
  std::vector<Splice> splices;
  for (std::size_t r = 0; r < records.size(); ++r) {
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
  out.spliced = {original.size, std::move(splices)};
  if (Result<void> fits =
          check_archive_length(out.spliced.splices, records, spliced_size(out.spliced));
      !fits) {
    return fits.error();
  }
  return out;
}
