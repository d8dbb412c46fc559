// A new archive from the original's bytes, the structure its walk found and the new records of
// the pictures that changed. A record stays where it was when it fits the sectors (or the bundle
// item) it had; otherwise its range grows by whole sectors and everything behind it in the
// archive moves back as one block, bytes unchanged. Only the fields that locate the records
// change: sector-table entries, bundle entries, SSCG directory entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_source.h"
#include "base/catalogue.h"
#include "base/index_block.h"
#include "base/result.h"
#include "pack/splice.h"
#include "walkers/walk.h"

// The new record of one picture, at its position in the walk.
struct NewRecord {
  std::int32_t unit = 0;            // range, bundle or directory entry index
  std::int32_t item = -1;           // entry index in its bundle; -1 outside bundles
  std::vector<std::uint8_t> bytes;  // moved into the rebuild's splices as it takes them
  std::size_t length = 0;           // of the record: bytes.size() until they move
  std::string name;                 // for messages
};

// Two bytes of the index block that take a new sector number.
struct TableWrite {
  std::int32_t block_offset;
  std::uint16_t sector;
};

// Where a new record went: where the old one was (neither moved nor grown), to another place
// in its bundle that kept its sectors (moved), or into a range that grew by whole sectors.
struct Placement {
  bool moved = false;
  std::int32_t grown_sectors = 0;
};

struct RebuiltArchive {
  SplicedArchive spliced;             // the original with the new bytes in place
  std::vector<TableWrite> table;      // in table order; only the entries that changed
  std::vector<Placement> placements;  // for each new record, in the order given
};

// `index` is the block as loaded (fixed up), `layout` what the walk of `original` found. Fails,
// naming the picture, when a record can't take its place: RecordTooLong, BundleTooLong,
// ItemTooLong, ArchiveTooLong, BundleDamaged, SharedBytes, RecordNotRead.
[[nodiscard]] Result<RebuiltArchive> rebuild_archive(const CatalogueRow& row,
                                                     const IndexBlock& index,
                                                     const ByteSource& original,
                                                     const ArchiveLayout& layout,
                                                     std::vector<NewRecord>& records);

// The three layouts, for the callers that know which they have.
[[nodiscard]] Result<RebuiltArchive> rebuild_sector_table(const CatalogueRow& row,
                                                          const IndexBlock& index,
                                                          const ByteSource& original,
                                                          const ArchiveLayout& layout,
                                                          std::vector<NewRecord>& records);
[[nodiscard]] Result<RebuiltArchive> rebuild_bundles(const CatalogueRow& row,
                                                     const IndexBlock& index,
                                                     const ByteSource& original,
                                                     const ArchiveLayout& layout,
                                                     std::vector<NewRecord>& records);
[[nodiscard]] Result<RebuiltArchive> rebuild_directory(const ByteSource& original,
                                                       const ArchiveLayout& layout,
                                                       std::vector<NewRecord>& records);

// The index block of the rebuilt disc: `index` with the writes in place.
void apply_table_writes(IndexBlock& index, const std::vector<TableWrite>& writes);
