// Where a record may be written again in its old place: hand-made layouts of the three walkers,
// ordinary and shared.
#include "pack/record_room.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "base/big_endian.h"

namespace {

// Bytes in a sector. Sector table entries and directory starts count sectors, while bundle offsets
// and sizes count bytes, so expected capacities mix multiples of S with plain numbers.
constexpr std::int32_t S = 2048;

// Each entry starts a range that ends at the next entry, so the last entry is only an end: {2, 14,
// 16} gives two ranges, 12 sectors from sector 2 and 2 sectors from sector 14.
ArchiveLayout sector_table(std::initializer_list<std::int32_t> entries) {
  ArchiveLayout layout;
  layout.walker = WalkerKind::SectorTable;
  const std::vector<std::int32_t> e(entries);
  for (std::size_t i = 0; i + 1 < e.size(); ++i) {
    // Negative where the table goes down, as from 20 to 10. The length keeps its sign, but the
    // byte count beside it stops at 0, because a negative value cast to size_t would become huge.
    const std::int32_t length = (e[i + 1] - e[i]) * S;
    layout.ranges.push_back({static_cast<std::int32_t>(2 * i), e[i] * S, length,
                             static_cast<std::size_t>(std::max(length, 0))});
  }
  return layout;
}

// One bundle of `bytes_read` bytes with items of (offset, size).
ArchiveLayout bundle(std::size_t bytes_read,
                     std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> items) {
  ArchiveLayout layout;
  layout.walker = WalkerKind::Bundle;
  // The range spans 16 sectors whatever was read, so a case can end the bytes read before the
  // range does.
  layout.ranges.push_back({0, 0, 16 * S, bytes_read});
  BundleLayout& b = layout.bundles.emplace_back();
  b.has_header = true;
  write_be16(b.header.data() + BUNDLE_COUNT_FIELD, static_cast<std::uint32_t>(items.size()));
  for (const auto& [offset, size] : items) {
    auto& entry = b.entries.emplace_back();
    // Offsets and sizes are stored in 24 bits, so a case must keep them below 16777216.
    write_be24(entry.data() + BUNDLE_ITEM_OFFSET_FIELD, offset);
    write_be24(entry.data() + BUNDLE_ITEM_SIZE_FIELD, size);
  }
  return layout;
}

// SSCG entries of (start sector, size).
ArchiveLayout directory(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> entries) {
  ArchiveLayout layout;
  layout.walker = WalkerKind::Directory;
  layout.directory.has_header = true;
  for (const auto& [sector, size] : entries) {
    auto& entry = layout.directory.entries.emplace_back();
    write_be16(entry.data() + DIRECTORY_START_FIELD, sector);
    write_be24(entry.data() + DIRECTORY_RECORD_SIZE_FIELD, size);
  }
  return layout;
}

// `unit` picks a range or a directory entry; `item` picks an item within a bundle and is -1 for a
// whole record.
struct RoomCase {
  const char* what;
  ArchiveLayout layout;
  std::int32_t unit;
  std::int32_t item;
  std::int64_t capacity;
};

TEST(RecordRoom, EachRecordOffersItsSectorsOrItemGapUnlessItSharesThem) {
  // Capacity reaches to the next thing stored, not to the record's own end: the item at 100 with
  // 600 bytes gets 1000 - 100 = 900. Neighbours go by offset, not by index. A directory record
  // rounds up to sectors, 5000 bytes to 3 * 2048 = 6144. The chunk limit of 491520 is 240 sectors,
  // less than the 398 of {2, 400}.
  const RoomCase cases[] = {
      {"a range: its sectors", sector_table({2, 14, 16}), 0, -1, 12 * S},
      {"the next range", sector_table({2, 14, 16}), 1, -1, 2 * S},
      {"a range longer than a chunk: a chunk", sector_table({2, 400}), 0, -1, 491520},
      {"a range of no sectors", sector_table({2, 2, 5}), 0, -1, NO_PLACE},
      {"a table that goes down: two ranges on the same sectors", sector_table({10, 20, 10, 20}), 0,
       -1, NO_PLACE},
      {"... the other one", sector_table({10, 20, 10, 20}), 2, -1, NO_PLACE},
      {"table entries inside the range, of ranges with no bytes", sector_table({5, 30, 25, 20}), 0,
       -1, NO_PLACE},
      {"a range that overlaps another one's end", sector_table({10, 20, 15, 12, 30}), 0, -1,
       NO_PLACE},
      {"a range behind the one that goes down", sector_table({10, 20, 15, 12, 30}), 3, -1,
       NO_PLACE},
      {"an item: up to the next one", bundle(8000, {{100, 600}, {1000, 600}}), 0, 0, 900},
      {"the last item: up to what was read", bundle(8000, {{100, 600}, {1000, 600}}), 0, 1, 7000},
      {"items stored in reverse order", bundle(8000, {{1000, 600}, {100, 600}}), 0, 1, 900},
      {"an item of no bytes takes no room", bundle(8000, {{100, 600}, {700, 0}, {1000, 600}}), 0,
       0, 900},
      {"two items on the same bytes", bundle(8000, {{100, 600}, {100, 600}}), 0, 0, NO_PLACE},
      {"an item inside another", bundle(8000, {{100, 600}, {200, 50}}), 0, 0, NO_PLACE},
      {"an item over the entries", bundle(8000, {{4, 600}, {1000, 600}}), 0, 0, NO_PLACE},
      {"an item past what was read", bundle(800, {{100, 600}, {1000, 600}}), 0, 1, NO_PLACE},
      {"an SSCG record: its whole sectors", directory({{1, 5000}, {4, 100}}), 0, -1, 3 * S},
      {"a record of no bytes: one sector", directory({{1, 0}, {4, 100}}), 0, -1, S},
      {"two entries at the same sector", directory({{1, 5000}, {1, 4000}, {4, 100}}), 1, -1,
       NO_PLACE},
      {"... and the record behind them", directory({{1, 5000}, {1, 4000}, {4, 100}}), 2, -1, S},
      {"an entry that starts inside another's sectors", directory({{1, 5000}, {2, 100}}), 0, -1,
       NO_PLACE},
      {"a record over the directory", directory({{0, 100}}), 0, -1, NO_PLACE},
  };
  for (const RoomCase& c : cases) {
    EXPECT_EQ(record_capacity(c.layout, c.unit, c.item), c.capacity) << c.what;
  }
}

TEST(RecordRoom, OnlyRangesOnExactlyTheSameSectorsMayGoOnSharingThem) {
  using Units = std::vector<std::int32_t>;
  // Ranges 0 and 2 both cover sectors 10 to 19. Range 1 runs down from 20 to 10 and isn't listed,
  // nor is the range asked about.
  EXPECT_EQ(ranges_on_same_sectors(sector_table({10, 20, 10, 20}), 0), Units{2});
  EXPECT_EQ(ranges_on_same_sectors(sector_table({10, 20, 10, 20}), 2), Units{0});
  EXPECT_EQ(ranges_on_same_sectors(sector_table({10, 20, 10, 20, 10, 20}), 4), (Units{0, 2}));
  EXPECT_EQ(ranges_on_same_sectors(sector_table({10, 20, 15, 12, 30}), 0), Units{});
  EXPECT_EQ(ranges_on_same_sectors(sector_table({5, 30, 25, 20}), 0), Units{});
  // Ranges 0 and 2 still match exactly, but the last range runs from 20 down to 15, and that one
  // end inside them empties the whole answer.
  EXPECT_EQ(ranges_on_same_sectors(sector_table({10, 20, 10, 20, 15}), 0), Units{})
      << "the last range ends inside";
  // An empty answer therefore doesn't tell a range that stands alone from one that overlaps
  // unevenly.
  EXPECT_EQ(ranges_on_same_sectors(sector_table({2, 14, 16}), 0), Units{}) << "shares nothing";
}

TEST(RecordRoom, TheRoomIsWhatTheCapacityLeavesPastTheRecordAndNoneWithoutAPlace) {
  const ArchiveLayout alone = directory({{1, 5000}, {4, 100}});
  EXPECT_EQ(record_room(alone, 0, -1, 5000), 3 * S - 5000);
  EXPECT_EQ(record_room(alone, 1, -1, 100), S - 100);
  const ArchiveLayout shared = directory({{1, 5000}, {1, 4000}});
  // NO_PLACE becomes a room of 0 here and doesn't enter the subtraction. A record that fills its
  // place exactly gives 0 too, as in the next check.
  EXPECT_EQ(record_room(shared, 0, -1, 5000), 0);
  EXPECT_EQ(record_room(sector_table({2, 14}), 0, -1, 12 * S), 0);
  // The size passed in counts, not the range's length: 24576 - 100 leaves 24476.
  EXPECT_EQ(record_room(sector_table({2, 14}), 0, -1, 100), 12 * S - 100);
}

}  // namespace
