// SSCG: the archive's own directory gives each record's start sector and size, and several
// entries may name the same sectors (a shared record), each with its own size. Entries whose
// sectors overlap form a group. An edited group whose entries were all edited alike takes one
// new record in the group's place; otherwise each different edit of the group gets a record of
// its own right behind the group's sectors, and the unedited entries keep the shared one. When
// every new record fits where it goes, nothing else moves; when one doesn't, every edited record
// takes exactly the sectors it needs (compaction.h) and every record behind moves by what the
// ones before it gained or gave back. The entries' start sectors and sizes are rewritten; their
// names and unread bytes stay.
#include <algorithm>
#include <cstring>
#include <numeric>

#include "base/big_endian.h"
#include "base/run_state.h"
#include "pack/compaction.h"
#include "pack/rebuild.h"
#include "pack/rebuild_parts.h"
#include "pack/record_room.h"
#include "walkers/directory_format.h"

namespace {

constexpr std::int64_t SECTOR = static_cast<std::int64_t>(SECTOR_SIZE);

struct Group {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::vector<std::size_t> entries;
};

// The entries joined into groups of overlapping sectors, in the order of their starts; `group_of`
// gets each entry's group.
std::vector<Group> groups_of(const std::vector<EntrySpan>& spans, std::vector<std::size_t>& group_of) {
  std::vector<std::size_t> order(spans.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return spans[a].start < spans[b].start; });
  std::vector<Group> groups;
  group_of.assign(spans.size(), 0);
  for (const std::size_t i : order) {
    if (groups.empty() || spans[i].start >= groups.back().end) {
      groups.push_back({spans[i].start, spans[i].end, {}});
    }
    groups.back().end = std::max(groups.back().end, spans[i].end);
    groups.back().entries.push_back(i);
    group_of[i] = groups.size() - 1;
  }
  return groups;
}

// One new record of the rebuild, and the edited records that take it (edited alike).
struct Placed {
  std::vector<std::size_t> records;
  bool replaces_group = false;  // in the group's place, else put in behind the group
  std::size_t group = 0;
  UnitSectors sectors;
};

}  // namespace

Result<RebuiltArchive> rebuild_directory(const ByteSource& original, const ArchiveLayout& layout,
                                         std::vector<NewRecord>& records) {
  RebuiltArchive out;
  const std::vector<std::array<std::uint8_t, DIRECTORY_ENTRY_SIZE>>& entries =
      layout.directory.entries;
  std::vector<EntrySpan> spans;
  for (const auto& entry : entries) spans.push_back(entry_span(entry));
  std::vector<std::size_t> group_of;
  const std::vector<Group> groups = groups_of(spans, group_of);

  // The edits of each group, those alike together.
  std::vector<std::vector<std::size_t>> edits_of(groups.size());
  std::vector<Placed> placed;
  for (std::size_t r = 0; r < records.size(); ++r) {
    if (Result<void> fits = check_record_length(records[r]); !fits) return fits.error();
    const auto e = static_cast<std::size_t>(records[r].unit);
    if (spans[e].start < static_cast<std::int64_t>(DIRECTORY_SIZE)) {  // it would overwrite it
      return Error{ErrorCode::SharedBytes, records[r].name};
    }
    edits_of[group_of[e]].push_back(r);
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (edits_of[g].empty()) continue;
    const std::size_t first_placed = placed.size();
    for (const std::size_t r : edits_of[g]) {
      const auto alike = std::find_if(
          placed.begin() + static_cast<std::ptrdiff_t>(first_placed), placed.end(),
          [&](const Placed& p) { return records[p.records.front()].bytes == records[r].bytes; });
      const std::int64_t needs =
          std::max<std::int64_t>(1, whole_sectors(static_cast<std::int64_t>(records[r].length)));
      if (alike != placed.end()) {
        alike->records.push_back(r);
      } else {
        placed.push_back({{r}, false, g, {0, needs}});
      }
    }
    // Every entry of the group edited: the first of its records takes the group's place.
    if (edits_of[g].size() == groups[g].entries.size()) {
      Placed& first = placed[first_placed];
      if (groups[g].start < static_cast<std::int64_t>(DIRECTORY_SIZE)) {
        return Error{ErrorCode::SharedBytes, records[first.records.front()].name};
      }
      first.replaces_group = true;
      first.sectors.had = (groups[g].end - groups[g].start) / SECTOR;
    }
  }
  std::vector<UnitSectors> units;
  for (const Placed& p : placed) units.push_back(p.sectors);
  const bool relayout = needs_relayout(units);

  std::vector<Splice> splices;
  for (std::size_t k = 0; k < placed.size(); ++k) {
    const Group& group = groups[placed[k].group];
    const std::int64_t start = placed[k].replaces_group ? group.start : group.end;
    const std::int64_t old_length = placed[k].replaces_group ? group.end - group.start : 0;
    splices.push_back(record_splice(start, old_length,
                                    sectors_taken(placed[k].sectors, relayout) * SECTOR, records,
                                    placed[k].records.front()));
    splices.back().record = k;  // for now: the placed record it holds
  }
  if (!order_splices(splices)) {
    return Error{ErrorCode::SharedBytes, records[placed[splices.front().record].records.front()].name};
  }
  // Where each placed record begins in the new archive, and what it grew by.
  std::vector<std::int64_t> new_start(placed.size());
  out.placements.resize(records.size());
  std::int64_t growth = 0;
  for (Splice& s : splices) {
    const Placed& p = placed[s.record];
    new_start[s.record] = s.start + growth;
    const std::int64_t grown = static_cast<std::int64_t>(s.bytes.size()) - s.old_length;
    growth += grown;
    for (const std::size_t r : p.records) {
      out.placements[r] = {!p.replaces_group,
                           static_cast<std::int32_t>(grown >= 0 ? whole_sectors(grown)
                                                                : -whole_sectors(-grown))};
    }
    s.record = p.records.front();
  }

  // The directory as read, with the entries' new start sectors and sizes: a splice of its own
  // at the archive's start, of the same length.
  std::vector<std::int64_t> placed_of(entries.size(), -1);
  for (std::size_t k = 0; k < placed.size(); ++k) {
    for (const std::size_t r : placed[k].records) {
      placed_of[static_cast<std::size_t>(records[r].unit)] = static_cast<std::int64_t>(k);
    }
  }
  std::vector<std::uint8_t> directory(directory_entry_offset(entries.size()));
  std::memcpy(directory.data(), layout.directory.header.data(), DIRECTORY_HEADER_SIZE);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::uint8_t* entry = directory.data() + directory_entry_offset(i);
    std::memcpy(entry, entries[i].data(), DIRECTORY_ENTRY_SIZE);
    const std::int64_t moved = placed_of[i] >= 0
                                   ? new_start[static_cast<std::size_t>(placed_of[i])]
                                   : moved_position(splices, spans[i].start);
    if (Result<void> fits = check_archive_length(splices, records, moved); !fits) {
      return fits.error();
    }
    write_be16(entry + DIRECTORY_START_FIELD, static_cast<std::uint32_t>(moved / SECTOR));
  }
  for (const NewRecord& record : records) {
    std::uint8_t* entry =
        directory.data() + directory_entry_offset(static_cast<std::size_t>(record.unit));
    write_be24(entry + DIRECTORY_RECORD_SIZE_FIELD, static_cast<std::uint32_t>(record.length));
  }
  const auto directory_length = static_cast<std::int64_t>(directory.size());
  // Every record starts at or past DIRECTORY_SIZE, so this splice comes first and overlaps none.
  splices.insert(splices.begin(), Splice{0, directory_length, std::move(directory), 0});
  out.spliced = {original.size, std::move(splices)};
  if (Result<void> fits =
          check_archive_length(out.spliced.splices, records, spliced_size(out.spliced));
      !fits) {
    return fits.error();
  }
  return out;
}
