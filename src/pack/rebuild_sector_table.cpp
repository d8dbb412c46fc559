// BGCG, EVENTCG: each range of the sector table holds one record. A new record that fits the
// range's sectors takes its place (zeros behind it); a longer one grows the range by whole
// sectors, and every later range moves by as many.
#include "base/run_state.h"
#include "pack/rebuild.h"
#include "pack/rebuild_parts.h"

RebuiltArchive rebuild_sector_table(const CatalogueRow& row, const IndexBlock& index,
                                    std::span<const std::uint8_t> original,
                                    const ArchiveLayout& layout,
                                    const std::vector<NewRecord>& records) {
  RebuiltArchive out;
  std::vector<Splice> splices;
  for (std::size_t r = 0; r < records.size(); ++r) {
    if ((out.failure = record_length_failure(records[r]))) return out;
    const RangeLayout& range = layout.ranges[static_cast<std::size_t>(records[r].unit)];
    if (range.length <=
        0) {  // a picture was found there, so this does not happen; but never trust it
      out.failure = PackFailure{PackProblem::SharedBytes, records[r].name, {}};
      return out;
    }
    splices.push_back(record_splice(range.start, range.length, records, r));
  }
  if (!order_splices(splices)) {
    out.failure = PackFailure{PackProblem::SharedBytes, records[splices.front().record].name, {}};
    return out;
  }
  out.bytes = apply_splices(original, splices);
  out.failure = moved_table(row, index, splices, records, {}, out.table);
  if (!out.failure) {
    out.failure =
        archive_length_failure(splices, records, static_cast<std::int64_t>(out.bytes.size()));
  }
  out.placements = placements_of(splices, records.size());
  return out;
}
