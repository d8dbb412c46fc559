// CHARCG, PORT, TELOPCG: every range of the category's sector table is a bundle of items
// (bundle_format.h). Items of at least MIN_PICTURE_ITEM bytes are picture records; smaller ones
// are something else and are passed over without a number.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/big_endian.h"
#include "walkers/archive_reader.h"
#include "walkers/bundle_format.h"
#include "walkers/sector_table_format.h"
#include "walkers/walk.h"

namespace {

void record_bundle(ArchiveLayout* layout, const std::uint8_t* chunk, std::size_t bytes,
                   std::size_t entries_read) {
  if (layout == nullptr) return;
  BundleLayout& bundle = layout->bundles.emplace_back();
  if (bytes < BUNDLE_HEADER_SIZE) return;
  bundle.has_header = true;
  std::memcpy(bundle.header.data(), chunk, BUNDLE_HEADER_SIZE);
  bundle.entries.resize(entries_read);
  for (std::size_t i = 0; i < entries_read; ++i) {
    std::memcpy(bundle.entries[i].data(), chunk + bundle_entry_offset(i), BUNDLE_ENTRY_SIZE);
  }
}

}  // namespace

WalkStep walk_bundles(const WalkInput& input, const WalkConsumer& consumer, ArchiveLayout* layout) {
  const CatalogueRow& row = input.row;
  std::uint8_t* const chunk = input.buffers.chunk;
  // One count across all bundles; only picture items take a number.
  std::int32_t running_number = 0;
  for (std::int32_t p = row.table_first; p < row.table_end; p += TABLE_ENTRY_SIZE) {
    const SectorRange range = sector_range(input.index, p);
    const std::size_t bytes =
        read_range(input.archive, range.start, range.length, chunk, CHUNK_SIZE);
    consumer.unit_begins(consumer.context, (row.table_end - p) / TABLE_ENTRY_SIZE - 1);
    if (layout != nullptr) layout->ranges.push_back({p, range.start, range.length, bytes});

    const std::int32_t position = (p - row.table_first) / TABLE_ENTRY_SIZE;
    if (bytes < BUNDLE_HEADER_SIZE) {
      record_bundle(layout, chunk, bytes, 0);
      const std::string label = bundle_label(row.base_name, position);
      consumer.skipped(consumer.context, {label, ErrorCode::NoItemCount, position});
      continue;
    }
    const std::size_t count = read_be16(chunk + BUNDLE_COUNT_FIELD);
    const std::size_t entries_read = (bytes - BUNDLE_HEADER_SIZE) / BUNDLE_ENTRY_SIZE;
    const std::size_t usable = std::min(count, entries_read);
    record_bundle(layout, chunk, bytes, usable);

    for (std::size_t i = 0; i < usable; ++i) {
      const std::uint8_t* entry = chunk + bundle_entry_offset(i);
      const std::uint32_t item_size = read_be24(entry + BUNDLE_ITEM_SIZE_FIELD);
      if (item_size < MIN_PICTURE_ITEM) continue;
      const ItemBytes item =
          clip_item(read_be24(entry + BUNDLE_ITEM_OFFSET_FIELD), item_size, bytes, ITEM_SIZE);
      // The item gets a buffer of its own, exactly its size at most, as the game reads it.
      std::memcpy(input.buffers.item, chunk + item.offset, item.size);
      const FoundPicture picture{row.prefix,
                                 running_number + row.numbering_base,
                                 input.buffers.item,
                                 item.size,
                                 std::int64_t{range.start} + static_cast<std::int64_t>(item.offset),
                                 position,
                                 static_cast<std::int32_t>(i)};
      if (consumer.picture(consumer.context, picture) == WalkStep::Stop) return WalkStep::Stop;
      ++running_number;
    }
    if (count > entries_read) {
      const std::string label = bundle_label(row.base_name, position);
      consumer.skipped(consumer.context, {label, ErrorCode::EntriesPastBundle, position});
    }
  }
  return WalkStep::Continue;
}
