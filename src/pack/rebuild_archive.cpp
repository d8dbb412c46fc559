// What the three rebuilds share: the choice among them, the moved sector table and the limit on
// an archive's length.
#include <algorithm>

#include "base/big_endian.h"
#include "base/run_state.h"
#include "pack/rebuild.h"
#include "pack/rebuild_parts.h"
#include "walkers/sector_table_format.h"

Result<RebuiltArchive> rebuild_archive(const CatalogueRow& row, const IndexBlock& index,
                                       const ByteSource& original, const ArchiveLayout& layout,
                                       std::vector<NewRecord>& records) {
  switch (row.walker) {
    case WalkerKind::SectorTable:
      return rebuild_sector_table(row, index, original, layout, records);
    case WalkerKind::Bundle:
      return rebuild_bundles(row, index, original, layout, records);
    case WalkerKind::Directory:
      return rebuild_directory(original, layout, records);
  }
  return RebuiltArchive{};
}

void apply_table_writes(IndexBlock& index, const std::vector<TableWrite>& writes) {
  for (const TableWrite& w : writes) write_be16(index.bytes + w.block_offset, w.sector);
}

Result<void> check_record_length(const NewRecord& record) {
  const auto size = static_cast<std::int64_t>(record.length);
  if (size <= static_cast<std::int64_t>(CHUNK_SIZE)) return {};
  return Error{ErrorCode::RecordTooLong, record.name, {.bytes = size}};
}

Splice record_splice(std::int64_t start, std::int64_t old_length, std::int64_t length,
                     std::vector<NewRecord>& records, std::size_t r) {
  Splice splice{start, old_length, std::move(records[r].bytes), r};
  const auto size = static_cast<std::size_t>(
      std::max(length, static_cast<std::int64_t>(splice.bytes.size())));
  // Exactly as long as it must be: every new record of an archive is held until it is written,
  // and the slack a growing vector keeps would double that.
  splice.bytes.reserve(size);
  splice.bytes.resize(size, 0);
  splice.bytes.shrink_to_fit();
  return splice;
}

Result<void> check_archive_length(const std::vector<Splice>& splices,
                                  const std::vector<NewRecord>& records, std::int64_t position) {
  if (whole_sectors(position) <= MAX_SECTOR) return {};
  // Named after the last record that grew before that position.
  std::string name;
  for (const Splice& s : splices) {
    if (s.start<position&& static_cast<std::int64_t>(s.bytes.size())> s.old_length) {
      name = records[s.record].name;
    }
  }
  return Error{ErrorCode::ArchiveTooLong, name, {.sectors = whole_sectors(position)}};
}

Result<void> moved_table(const CatalogueRow& row, const IndexBlock& index,
                         const std::vector<Splice>& splices, const std::vector<NewRecord>& records,
                         const std::vector<UnitStart>& starts, std::vector<TableWrite>& writes) {
  for (std::int32_t p = row.table_first; p <= row.table_end; p += TABLE_ENTRY_SIZE) {
    const std::int64_t sector = read_be16(index.bytes + p);
    std::int64_t moved = moved_position(splices, sector * static_cast<std::int64_t>(SECTOR_SIZE));
    // A unit whose bytes begin behind padding of its own (the PORT bundle) starts there.
    for (const UnitStart& start : starts) {
      if (p < row.table_end && start.unit == (p - row.table_first) / TABLE_ENTRY_SIZE)
        moved += start.padding;
    }
    if (Result<void> fits = check_archive_length(splices, records, moved); !fits) return fits;
    const std::int64_t moved_sector = moved / static_cast<std::int64_t>(SECTOR_SIZE);
    if (moved_sector != sector) {
      writes.push_back({p, static_cast<std::uint16_t>(moved_sector)});
    }
  }
  return {};
}

std::vector<Placement> placements_of(const std::vector<Splice>& splices, std::size_t records) {
  std::vector<Placement> placements(records);
  for (const Splice& s : splices) {
    const std::int64_t growth = static_cast<std::int64_t>(s.bytes.size()) - s.old_length;
    placements[s.record].grown_sectors = static_cast<std::int32_t>(
        growth >= 0 ? whole_sectors(growth) : -whole_sectors(-growth));
  }
  return placements;
}
