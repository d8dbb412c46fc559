// BGCG, EVENTCG: every range of the category's sector table holds one picture record.
#include "base/index_block.h"
#include "base/messages.h"
#include "walkers/archive_reader.h"
#include "walkers/convert_picture.h"
#include "walkers/walkers.h"

WalkOutcome walk_sector_table(RunState& state, const CatalogueRow& row) {
  WalkOutcome outcome;
  // Every range takes a number, also one whose picture is refused, so that the names of the
  // other pictures stay where they belong.
  std::int32_t running_number = 0;
  for (std::int32_t p = row.table_first; p < row.table_end; p += 2, ++running_number) {
    print_countdown((row.table_end - p) / 2 - 1);
    const SectorRange range = sector_range(*state.index, p);
    const std::size_t bytes =
        read_range(state.archive, range.start, range.length, state.chunk, CHUNK_SIZE);
    outcome.failure = convert_picture(state, state.chunk, bytes, row.prefix,
                                      running_number + row.numbering_base, outcome.skipped);
    if (outcome.failure) break;
  }
  return outcome;
}
