// BGCG, EVENTCG: every range of the category's sector table holds one picture record.
#include "walkers/archive_reader.h"
#include "walkers/sector_table_format.h"
#include "walkers/walk.h"

WalkStep walk_sector_table(const WalkInput& input, const WalkConsumer& consumer,
                           ArchiveLayout* layout) {
  const CatalogueRow& row = input.row;
  // Every range takes a number, also one whose picture is refused, so that the names of the
  // other pictures stay where they belong.
  std::int32_t running_number = 0;
  for (std::int32_t p = row.table_first; p < row.table_end;
       p += TABLE_ENTRY_SIZE, ++running_number) {
    consumer.unit_begins(consumer.context, (row.table_end - p) / TABLE_ENTRY_SIZE - 1);
    const SectorRange range = sector_range(input.index, p);
    const std::size_t bytes = read_or_measure_range(input.read_records, input.archive, range.start,
                                                    range.length, input.buffers.chunk, CHUNK_SIZE);
    if (layout != nullptr) layout->ranges.push_back({p, range.start, range.length, bytes});
    const FoundPicture picture{row.prefix,
                               running_number + row.numbering_base,
                               input.read_records ? input.buffers.chunk : nullptr,
                               bytes,
                               range.start,
                               running_number,
                               -1};
    if (consumer.picture(consumer.context, picture) == WalkStep::Stop) return WalkStep::Stop;
  }
  return WalkStep::Continue;
}
