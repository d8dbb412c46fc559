// CHARCG, PORT, TELOPCG: each range of the sector table is a bundle of items. New records that
// fit their items (up to the next item, record_room.h) take their places; when one doesn't, the
// bundle is laid out again: the header as stored, the entries with new offsets and sizes (their
// unread bytes kept), then every item in the order of its old offset. A bundle that outgrows its
// range grows it by whole sectors; the archive is then laid out again (compaction.h), and every
// edited bundle takes exactly the sectors it needs.
//
// The PORT table's closing entry is read with 100 as its low byte whatever 1ST.BIN stores (the
// index fix-up), so when the PORT bundle's end moves it moves to a sector whose number ends in
// 100, and both bytes of that number are stored. That is at least 256 sectors on, more than a
// range can hold, so the bundle moves to the end of its range, behind zero sectors.
#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "base/big_endian.h"
#include "base/run_state.h"
#include "pack/compaction.h"
#include "pack/rebuild.h"
#include "pack/rebuild_parts.h"
#include "pack/record_room.h"
#include "walkers/bundle_format.h"
#include "walkers/sector_table_format.h"

namespace {

constexpr std::int64_t SECTOR = static_cast<std::int64_t>(SECTOR_SIZE);

struct Item {
  std::size_t offset;
  std::size_t size;
};

Item item_of(const BundleLayout& bundle, std::int32_t item) {
  const std::uint8_t* entry = bundle.entries[static_cast<std::size_t>(item)].data();
  return {read_be24(entry + BUNDLE_ITEM_OFFSET_FIELD), read_be24(entry + BUNDLE_ITEM_SIZE_FIELD)};
}

// The bundle's range as it was, zeros where the archive ends; false when its bytes can't be
// read.
bool range_bytes(const ByteSource& original, const RangeLayout& range,
                 std::vector<std::uint8_t>& bytes) {
  bytes.assign(static_cast<std::size_t>(range.length), 0);
  if (range.start >= original.size) return true;
  const auto count =
      static_cast<std::size_t>(std::min<std::int64_t>(range.length, original.size - range.start));
  return read_at(original, range.start, bytes.data(), count) == count;
}

void set_entry(std::uint8_t* bundle, std::int32_t item, std::size_t offset, std::size_t size) {
  std::uint8_t* entry = bundle + bundle_entry_offset(static_cast<std::size_t>(item));
  write_be24(entry + BUNDLE_ITEM_OFFSET_FIELD, static_cast<std::uint32_t>(offset));
  write_be24(entry + BUNDLE_ITEM_SIZE_FIELD, static_cast<std::uint32_t>(size));
}

// Whether every changed item fits where its old one was (record_room.h).
bool fits_in_place(const ArchiveLayout& layout, std::int32_t unit,
                   const std::vector<NewRecord>& records, const std::vector<std::size_t>& mine) {
  return std::ranges::all_of(mine, [&](std::size_t r) {
    const std::int64_t capacity = record_capacity(layout, unit, records[r].item);
    return capacity != NO_PLACE &&
           static_cast<std::int64_t>(std::max(records[r].length, MIN_PICTURE_ITEM)) <= capacity;
  });
}

void write_in_place(std::vector<std::uint8_t>& bytes, const BundleLayout& bundle,
                    const std::vector<NewRecord>& records, const std::vector<std::size_t>& mine) {
  for (const std::size_t r : mine) {
    const Item old = item_of(bundle, records[r].item);
    const std::vector<std::uint8_t>& record = records[r].bytes;
    std::memcpy(bytes.data() + old.offset, record.data(), record.size());
    // The rest of the old item, if the new record is shorter, becomes zeros.
    const std::size_t end = std::min(old.offset + old.size, bytes.size());
    if (old.offset + record.size() < end) {
      std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(old.offset + record.size()),
                bytes.begin() + static_cast<std::ptrdiff_t>(end), std::uint8_t{0});
    }
    set_entry(bytes.data(), records[r].item, old.offset, std::max(record.size(), MIN_PICTURE_ITEM));
  }
}

// A bundle can be laid out again when all of it was read: its header, every entry its count
// gives, every item.
bool readable_whole(const BundleLayout& bundle, const RangeLayout& range) {
  if (!bundle.has_header ||
      read_be16(bundle.header.data() + BUNDLE_COUNT_FIELD) != bundle.entries.size()) {
    return false;
  }
  for (std::size_t k = 0; k < bundle.entries.size(); ++k) {
    const Item item = item_of(bundle, static_cast<std::int32_t>(k));
    if (item.offset + item.size > range.bytes_read) return false;
  }
  return true;
}

std::vector<std::uint8_t> lay_out_again(const std::vector<std::uint8_t>& current,
                                        const BundleLayout& bundle,
                                        const std::vector<NewRecord>& records,
                                        const std::vector<std::size_t>& mine) {
  const std::size_t n = bundle.entries.size();
  std::vector<std::uint8_t> bytes(bundle_entry_offset(n));
  std::memcpy(bytes.data(), bundle.header.data(), BUNDLE_HEADER_SIZE);
  for (std::size_t k = 0; k < n; ++k) {
    std::memcpy(bytes.data() + bundle_entry_offset(k), bundle.entries[k].data(), BUNDLE_ENTRY_SIZE);
  }
  std::vector<const NewRecord*> changed(n, nullptr);
  for (const std::size_t r : mine) changed[static_cast<std::size_t>(records[r].item)] = &records[r];

  std::vector<std::size_t> order(n);
  for (std::size_t k = 0; k < n; ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return item_of(bundle, static_cast<std::int32_t>(a)).offset <
           item_of(bundle, static_cast<std::int32_t>(b)).offset;
  });
  // Unchanged entries that name the same bytes keep sharing one copy of them.
  std::map<std::pair<std::size_t, std::size_t>, std::size_t> placed;
  for (const std::size_t k : order) {
    const auto item = static_cast<std::int32_t>(k);
    const Item old = item_of(bundle, item);
    if (changed[k] == nullptr) {
      if (const auto it = placed.find({old.offset, old.size}); it != placed.end()) {
        set_entry(bytes.data(), item, it->second, old.size);
        continue;
      }
    }
    const std::size_t at = (bytes.size() + 3) / 4 * 4;
    bytes.resize(at, 0);
    if (changed[k] != nullptr) {
      const std::vector<std::uint8_t>& record = changed[k]->bytes;
      bytes.insert(bytes.end(), record.begin(), record.end());
      bytes.resize(std::max(bytes.size(), at + MIN_PICTURE_ITEM), 0);
      set_entry(bytes.data(), item, at, bytes.size() - at);
    } else {
      const auto first = current.begin() + static_cast<std::ptrdiff_t>(old.offset);
      bytes.insert(bytes.end(), first, first + static_cast<std::ptrdiff_t>(old.size));
      set_entry(bytes.data(), item, at, old.size);
      placed[{old.offset, old.size}] = at;
    }
  }
  return bytes;
}

// The sector at which the PORT bundle ends when its end moves to `needed` or later.
std::int64_t port_end_sector(std::int64_t needed) {
  const std::int64_t low = INDEX_FIXUP_VALUE;
  return needed <= low ? low : (needed - low + 255) / 256 * 256 + low;
}

// One edited bundle: written in place, or laid out again.
struct BundlePlan {
  std::int32_t unit = 0;
  std::vector<std::size_t> mine;  // its records
  std::vector<std::uint8_t> bytes;  // its range as it was
  bool in_place = false;
  std::vector<std::uint8_t> laid;  // laid out again, when it can be; else empty
  UnitSectors sectors;
};

}  // namespace

Result<RebuiltArchive> rebuild_bundles(const CatalogueRow& row, const IndexBlock& index,
                                       const ByteSource& original, const ArchiveLayout& layout,
                                       std::vector<NewRecord>& records) {
  RebuiltArchive out;
  out.placements.resize(records.size());
  std::map<std::int32_t, std::vector<std::size_t>> by_bundle;
  for (std::size_t r = 0; r < records.size(); ++r) {
    if (records[r].length > ITEM_SIZE) {
      return Error{ErrorCode::ItemTooLong,
                   records[r].name,
                   {.bytes = static_cast<std::int64_t>(records[r].length)}};
    }
    by_bundle[records[r].unit].push_back(r);
  }
  // The table whose closing entry holds the fixed-up byte: PORT's.
  const bool closing_fixed = row.table_end + 1 == static_cast<std::int32_t>(INDEX_FIXUP_OFFSET);
  const std::int32_t last_bundle = table_ranges(row) - 1;

  std::vector<BundlePlan> plans;
  for (auto& [unit, mine] : by_bundle) {
    const RangeLayout& range = layout.ranges[static_cast<std::size_t>(unit)];
    const BundleLayout& bundle = layout.bundles[static_cast<std::size_t>(unit)];
    const std::string& name = records[mine.front()].name;
    if (range.length <= 0) {
      return Error{ErrorCode::SharedBytes, name};
    }
    BundlePlan& plan = plans.emplace_back();
    plan.unit = unit;
    plan.mine = mine;
    if (!range_bytes(original, range, plan.bytes)) {
      return Error{ErrorCode::RecordNotRead, name};
    }
    plan.in_place = fits_in_place(layout, unit, records, mine);
    const bool whole = readable_whole(bundle, range);
    if (!plan.in_place && !whole) {
      return Error{ErrorCode::BundleDamaged, name};
    }
    if (whole) plan.laid = lay_out_again(plan.bytes, bundle, records, mine);
    if (plan.laid.size() > CHUNK_SIZE) {
      if (!plan.in_place) {
        return Error{ErrorCode::BundleTooLong,
                     name,
                     {.bytes = static_cast<std::int64_t>(plan.laid.size())}};
      }
      plan.laid.clear();
    }
    plan.sectors.had = range.length / SECTOR;
    plan.sectors.needs = plan.in_place
                             ? plan.sectors.had
                             : whole_sectors(static_cast<std::int64_t>(plan.laid.size()));
  }
  std::vector<UnitSectors> units;
  for (const BundlePlan& plan : plans) units.push_back(plan.sectors);
  const bool relayout = needs_relayout(units);

  std::vector<Splice> splices;
  std::vector<UnitStart> starts;
  for (BundlePlan& plan : plans) {
    const RangeLayout& range = layout.ranges[static_cast<std::size_t>(plan.unit)];
    const std::size_t first = plan.mine.front();
    const std::int64_t old_sectors = plan.sectors.had;
    // In place, unless the archive is laid out again and the bundle laid out anew would take
    // fewer sectors.
    if (plan.in_place) {
      const std::int64_t compact = whole_sectors(static_cast<std::int64_t>(plan.laid.size()));
      if (!relayout || plan.laid.empty() || compact >= old_sectors) {
        write_in_place(plan.bytes, layout.bundles[static_cast<std::size_t>(plan.unit)], records,
                       plan.mine);
        splices.push_back({range.start, range.length, std::move(plan.bytes), first});
        continue;
      }
      plan.sectors.needs = compact;
    }
    const std::int64_t start_sector = range.start / SECTOR;
    const std::int64_t needed = whole_sectors(static_cast<std::int64_t>(plan.laid.size()));
    std::int64_t sectors = sectors_taken(plan.sectors, relayout);
    std::int64_t padding = 0;
    if (closing_fixed && plan.unit == last_bundle && sectors != old_sectors) {
      // The end moves to a sector whose number ends in 100, 256 sectors apart; a range that
      // long would not fit a chunk, so the bundle starts later, behind zero sectors.
      const std::int64_t end = port_end_sector(start_sector + sectors);
      if (end > MAX_SECTOR) {
        return Error{ErrorCode::ArchiveTooLong, records[first].name, {.sectors = end}};
      }
      sectors = end - start_sector;
      if (sectors != old_sectors) padding = (sectors - needed) * SECTOR;
    }
    std::vector<std::uint8_t> placed(static_cast<std::size_t>(sectors * SECTOR), 0);
    std::memcpy(placed.data() + padding, plan.laid.data(), plan.laid.size());
    for (const std::size_t r : plan.mine) {
      out.placements[r] = {true, static_cast<std::int32_t>(sectors - old_sectors)};
    }
    if (padding > 0) starts.push_back({plan.unit, padding});
    splices.push_back({range.start, range.length, std::move(placed), first});
  }
  if (!order_splices(splices)) {
    return Error{ErrorCode::SharedBytes, records[splices.front().record].name};
  }
  if (Result<void> moved = moved_table(row, index, splices, records, starts, out.table); !moved) {
    return moved.error();
  }
  out.spliced = {original.size, std::move(splices)};
  if (Result<void> fits =
          check_archive_length(out.spliced.splices, records, spliced_size(out.spliced));
      !fits) {
    return fits.error();
  }
  return out;
}
