/*
 * Works out how many bytes a new record may take where its old one lies without moving anything
 * else. It reads only the ArchiveLayout passed in and keeps no state. record_capacity picks the
 * rule by walker: a whole sector range, the gap up to a bundle's next item, or a directory entry's
 * sectors. Bytes shared with a neighbour give NO_PLACE, and rebuild_sector_table then asks
 * ranges_on_same_sectors whether the sharing is exact enough to keep.
 */
#include "pack/record_room.h"

#include <algorithm>

#include "base/big_endian.h"
#include "base/run_state.h"
#include "pack/splice.h"  // whole_sectors

namespace {

constexpr std::int64_t SECTOR = static_cast<std::int64_t>(SECTOR_SIZE);
constexpr auto CHUNK = static_cast<std::int64_t>(CHUNK_SIZE);

// Ends are exclusive, so spans that only touch don't overlap: 10..20 and 20..30 give false. The
// first two tests make an empty or backward span overlap nothing.
bool overlap(std::int64_t a, std::int64_t a_end, std::int64_t b, std::int64_t b_end) {
  return a < a_end && b < b_end && a < b_end && b < a_end;
}

bool strictly_inside(std::int64_t v, std::int64_t start, std::int64_t end) {
  return start < v && v < end;
}

// A range shares its bytes when another range with bytes overlaps it, or when a table entry
// points into it (a table that goes down): moving its end would then move the other range's
// bounds apart.
std::int64_t range_capacity(const ArchiveLayout& layout, std::int32_t unit) {
  const RangeLayout& mine = layout.ranges[static_cast<std::size_t>(unit)];
  if (mine.length <= 0) return NO_PLACE;
  const std::int64_t start = mine.start;
  const std::int64_t end = start + mine.length;
  for (std::size_t k = 0; k < layout.ranges.size(); ++k) {
    if (k == static_cast<std::size_t>(unit)) continue;
    const RangeLayout& other = layout.ranges[k];
    const std::int64_t other_end = std::int64_t{other.start} + other.length;
    // overlap ignores ranges of zero or negative length, so their bounds are tested separately.
    // With this range at 10..20, another running from 15 back to 5 is caught by its start.
    if (overlap(start, end, other.start, other_end) || strictly_inside(other.start, start, end) ||
        strictly_inside(other_end, start, end)) {
      return NO_PLACE;
    }
  }
  return std::min(std::int64_t{mine.length}, CHUNK);
}

// Whether `other` lies on exactly the sectors of `mine`.
bool same_span(const RangeLayout& mine, const RangeLayout& other) {
  return other.start == mine.start && other.length == mine.length;
}

// Offsets and sizes are held in 64 bits, so the sums of two 24-bit fields below can't overflow.
struct Item {
  std::int64_t offset;
  std::int64_t size;
};

Item item_at(const BundleLayout& bundle, std::size_t k) {
  const std::uint8_t* entry = bundle.entries[k].data();
  return {read_be24(entry + BUNDLE_ITEM_OFFSET_FIELD), read_be24(entry + BUNDLE_ITEM_SIZE_FIELD)};
}

std::int64_t item_capacity(const ArchiveLayout& layout, std::int32_t unit, std::int32_t item) {
  const RangeLayout& range = layout.ranges[static_cast<std::size_t>(unit)];
  const BundleLayout& bundle = layout.bundles[static_cast<std::size_t>(unit)];
  if (range.length <= 0 || item < 0 || static_cast<std::size_t>(item) >= bundle.entries.size()) {
    return NO_PLACE;
  }
  const Item mine = item_at(bundle, static_cast<std::size_t>(item));
  // An item that starts inside the header or entry table has no place, since writing there would
  // overwrite the entries.
  if (mine.offset < static_cast<std::int64_t>(bundle_entry_offset(bundle.entries.size()))) {
    return NO_PLACE;
  }
  std::int64_t limit = std::min(static_cast<std::int64_t>(range.bytes_read),
                                mine.offset + static_cast<std::int64_t>(ITEM_SIZE));
  for (std::size_t k = 0; k < bundle.entries.size(); ++k) {
    const Item other = item_at(bundle, k);
    if (k == static_cast<std::size_t>(item) || other.size == 0) continue;
    // An empty item is treated as one byte long, or overlap would ignore it: at 100 with size 0,
    // it still clashes with an item at 90..110.
    if (overlap(mine.offset, mine.offset + std::max<std::int64_t>(mine.size, 1), other.offset,
                other.offset + other.size)) {
      return NO_PLACE;
    }
    // The nearest later item sets the limit, so the gap behind the old item counts as room. An
    // item at 100 of size 40, with others at 160 and 200, gets 60 bytes.
    if (other.offset > mine.offset) limit = std::min(limit, other.offset);
  }
  // The limit can fall at or before the offset when the item starts past the bytes that were read.
  return limit > mine.offset ? limit - mine.offset : NO_PLACE;
}

std::int64_t entry_capacity(const ArchiveLayout& layout, std::int32_t unit) {
  const auto& entries = layout.directory.entries;
  if (unit < 0 || static_cast<std::size_t>(unit) >= entries.size()) return NO_PLACE;
  const auto& mine = entries[static_cast<std::size_t>(unit)];
  const auto [start, end] = entry_span(mine);
  if (start < static_cast<std::int64_t>(DIRECTORY_SIZE)) return NO_PLACE;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    // Even entries on identical sectors give NO_PLACE here; rebuild_directory handles shared
    // records through its own groups.
    if (k != static_cast<std::size_t>(unit) &&
        overlap(start, end, entry_span(entries[k]).start, entry_span(entries[k]).end)) {
      return NO_PLACE;
    }
  }
  return std::min(end - start, CHUNK);
}

}  // namespace

EntrySpan entry_span(const std::array<std::uint8_t, DIRECTORY_ENTRY_SIZE>& entry) {
  const std::int64_t start = std::int64_t{read_be16(entry.data() + DIRECTORY_START_FIELD)} * SECTOR;
  // A record of size 0 still takes one sector, so no entry's span is empty and overlap can see it.
  const std::int64_t sectors =
      std::max<std::int64_t>(1, whole_sectors(read_be24(entry.data() + DIRECTORY_RECORD_SIZE_FIELD)));
  return {start, start + sectors * SECTOR};
}

// `item` matters only for bundles; rebuild_sector_table passes -1. Units are checked here because
// range_capacity and item_capacity index without checking.
std::int64_t record_capacity(const ArchiveLayout& layout, std::int32_t unit, std::int32_t item) {
  switch (layout.walker) {
    case WalkerKind::SectorTable:
      return unit >= 0 && static_cast<std::size_t>(unit) < layout.ranges.size()
                 ? range_capacity(layout, unit)
                 : NO_PLACE;
    case WalkerKind::Bundle:
      return unit >= 0 && static_cast<std::size_t>(unit) < layout.ranges.size() &&
                     static_cast<std::size_t>(unit) < layout.bundles.size()
                 ? item_capacity(layout, unit, item)
                 : NO_PLACE;
    case WalkerKind::Directory:
      return entry_capacity(layout, unit);
  }
  return NO_PLACE;
}

// An empty result means either that no other range has these exact sectors or that some range
// shares them only in part. With this range at 10..20, another at 10..20 is returned, but one more
// at 15..25 empties the list.
std::vector<std::int32_t> ranges_on_same_sectors(const ArchiveLayout& layout,
                                                 std::int32_t unit) {
  if (layout.walker != WalkerKind::SectorTable || unit < 0 ||
      static_cast<std::size_t>(unit) >= layout.ranges.size()) {
    return {};
  }
  const RangeLayout& mine = layout.ranges[static_cast<std::size_t>(unit)];
  if (mine.length <= 0) return {};
  const std::int64_t start = mine.start;
  const std::int64_t end = start + mine.length;
  std::vector<std::int32_t> same;
  for (std::size_t k = 0; k < layout.ranges.size(); ++k) {
    if (k == static_cast<std::size_t>(unit)) continue;
    const RangeLayout& other = layout.ranges[k];
    const std::int64_t other_end = std::int64_t{other.start} + other.length;
    if (strictly_inside(other.start, start, end) || strictly_inside(other_end, start, end)) {
      return {};
    }
    if (same_span(mine, other)) {
      same.push_back(static_cast<std::int32_t>(k));
    } else if (overlap(start, end, other.start, other_end)) {
      return {};
    }
  }
  return same;
}

// The bytes left beyond `size`: capacity 60 and size 40 give 20. Both NO_PLACE and a size over the
// capacity give 0, so callers can't tell them apart.
std::int64_t record_room(const ArchiveLayout& layout, std::int32_t unit, std::int32_t item,
                         std::int64_t size) {
  const std::int64_t capacity = record_capacity(layout, unit, item);
  return capacity == NO_PLACE ? 0 : std::max<std::int64_t>(0, capacity - size);
}
