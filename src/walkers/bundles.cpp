// CHARCG, PORT, TELOPCG: every range of the category's sector table is a bundle of items.
//
// A bundle, as read into the chunk buffer (big-endian):
//
//   offset 0      2 bytes   not read
//   offset 2      2 bytes   item count n
//   offset 4+8i   8 bytes   entry i:  +0 1 byte not read   +1 3 bytes item offset in the bundle
//                                     +4 1 byte not read   +5 3 bytes item size
//
// Items of at least MIN_PICTURE_ITEM bytes are picture records; smaller ones are something
// else and are passed over without a number.
#include <algorithm>
#include <cstring>

#include "base/index_block.h"
#include "base/messages.h"
#include "walkers/archive_reader.h"
#include "walkers/convert_picture.h"
#include "walkers/walkers.h"

namespace {

constexpr std::size_t BUNDLE_HEADER_SIZE = 4;
constexpr std::size_t BUNDLE_ENTRY_SIZE = 8;
// Smaller items are not picture records (a record's header alone takes 524 bytes).
constexpr std::uint32_t MIN_PICTURE_ITEM = 544;

}  // namespace

WalkOutcome walk_bundles(RunState& state, const CatalogueRow& row) {
  WalkOutcome outcome;
  // One count across all bundles; only picture items take a number.
  std::int32_t running_number = 0;
  for (std::int32_t p = row.table_first; p < row.table_end; p += 2) {
    const SectorRange range = sector_range(*state.index, p);
    const std::size_t bytes =
        read_range(state.archive, range.start, range.length, state.chunk, CHUNK_SIZE);
    print_countdown((row.table_end - p) / 2 - 1);

    const std::int32_t position = (p - row.table_first) / 2;
    if (bytes < BUNDLE_HEADER_SIZE) {
      print_skipped(skipped_bundle_name(row.base_name, position), SKIP_NO_ITEM_COUNT);
      ++outcome.skipped;
      continue;
    }
    const std::size_t count = read_be16(state.chunk + 2);
    const std::size_t entries_read = (bytes - BUNDLE_HEADER_SIZE) / BUNDLE_ENTRY_SIZE;
    const std::size_t usable = std::min(count, entries_read);

    for (std::size_t i = 0; i < usable; ++i) {
      const std::uint8_t* entry = state.chunk + BUNDLE_HEADER_SIZE + BUNDLE_ENTRY_SIZE * i;
      const std::uint32_t item_size = read_be24(entry + 5);
      if (item_size < MIN_PICTURE_ITEM) continue;
      const ItemBytes item = clip_item(read_be24(entry + 1), item_size, bytes, ITEM_SIZE);
      std::memcpy(state.item, state.chunk + item.offset, item.size);
      outcome.failure = convert_picture(state, state.item, item.size, row.prefix,
                                        running_number + row.numbering_base, outcome.skipped);
      if (outcome.failure) return outcome;
      ++running_number;
    }
    if (count > entries_read) {
      print_skipped(skipped_bundle_name(row.base_name, position), SKIP_ENTRIES_PAST_BUNDLE);
      ++outcome.skipped;
    }
  }
  return outcome;
}
