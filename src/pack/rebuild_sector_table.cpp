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
    const NewRecord& record = records[r];
    const auto size = static_cast<std::int64_t>(record.bytes.size());
    if (size > static_cast<std::int64_t>(CHUNK_SIZE)) {
      out.failure = PackFailure{PackProblem::RecordTooLong, record.name, {size, 0, 0, 0}};
      return out;
    }
    const RangeLayout& range = layout.ranges[static_cast<std::size_t>(record.unit)];
    const std::int64_t room = range.length;
    if (room <= 0) {  // a picture was found there, so this does not happen; but never trust it
      out.failure = PackFailure{PackProblem::SharedBytes, record.name, {}};
      return out;
    }
    Splice splice{range.start, room, record.bytes, r};
    const std::int64_t length =
        std::max(room, whole_sectors(size) * static_cast<std::int64_t>(SECTOR_SIZE));
    splice.bytes.resize(static_cast<std::size_t>(length), 0);
    splices.push_back(std::move(splice));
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
