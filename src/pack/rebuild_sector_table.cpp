// BGCG, EVENTCG: each range of the sector table holds one record. A new record that fits the
// range's sectors takes its place (zeros behind it); a longer one grows the range by whole
// sectors, and every later range moves by as many.
#include "base/run_state.h"
#include "pack/rebuild.h"
#include "pack/rebuild_parts.h"

Result<RebuiltArchive> rebuild_sector_table(const CatalogueRow& row, const IndexBlock& index,
                                            const ByteSource& original, const ArchiveLayout& layout,
                                            std::vector<NewRecord>& records) {
  RebuiltArchive out;
  std::vector<Splice> splices;
  for (std::size_t r = 0; r < records.size(); ++r) {
    if (Result<void> fits = check_record_length(records[r]); !fits) return fits.error();
    const RangeLayout& range = layout.ranges[static_cast<std::size_t>(records[r].unit)];
    if (range.length <=
        0) {  // a picture was found there, so this does not happen; but never trust it
      return Error{ErrorCode::SharedBytes, records[r].name};
    }
    splices.push_back(record_splice(range.start, range.length, records, r));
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
