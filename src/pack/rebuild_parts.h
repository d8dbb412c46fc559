// Helpers of the three rebuilds (rebuild_*.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "pack/rebuild.h"
#include "pack/splice.h"

// A unit whose new bytes begin `padding` bytes into its splice.
struct UnitStart {
  std::int32_t unit;
  std::int64_t padding;
};

// RecordTooLong when the record is longer than a chunk, which a sector range or an SSCG record
// is read into.
[[nodiscard]] Result<void> check_record_length(const NewRecord& record);

// The splice that puts record `r` in place of the `old_length` bytes at `start`: the record, then
// zeros, `length` bytes in all (at least the record's). The record's bytes move into the splice.
[[nodiscard]] Splice record_splice(std::int64_t start, std::int64_t old_length,
                                   std::int64_t length, std::vector<NewRecord>& records,
                                   std::size_t r);

// ArchiveTooLong when `position` lies past the last sector a table entry can name.
[[nodiscard]] Result<void> check_archive_length(const std::vector<Splice>& splices,
                                                const std::vector<NewRecord>& records,
                                                std::int64_t position);

// The sector-table entries of `row` after the splices, those that changed into `writes`.
[[nodiscard]] Result<void> moved_table(const CatalogueRow& row, const IndexBlock& index,
                                       const std::vector<Splice>& splices,
                                       const std::vector<NewRecord>& records,
                                       const std::vector<UnitStart>& starts,
                                       std::vector<TableWrite>& writes);

// For each record, the sectors its splice added, fewer than 0 when it gave some back (each splice
// holds one record).
[[nodiscard]] std::vector<Placement> placements_of(const std::vector<Splice>& splices,
                                                   std::size_t records);
