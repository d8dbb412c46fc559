// SSCG: the archive's own directory gives each record's start sector and size. A new record that
// fits the sectors its old one took stays there; a longer one grows them by whole sectors and
// every record behind it moves by as many. The entries' start sectors and sizes are rewritten;
// their names and unread bytes stay.
#include <algorithm>
#include <cstring>

#include "base/big_endian.h"
#include "base/run_state.h"
#include "pack/rebuild.h"
#include "pack/rebuild_parts.h"
#include "walkers/directory_format.h"

namespace {

constexpr std::int64_t SECTOR = static_cast<std::int64_t>(SECTOR_SIZE);

}  // namespace

Result<RebuiltArchive> rebuild_directory(const ByteSource& original, const ArchiveLayout& layout,
                                         std::vector<NewRecord>& records) {
  RebuiltArchive out;
  const std::vector<std::array<std::uint8_t, DIRECTORY_ENTRY_SIZE>>& entries =
      layout.directory.entries;
  std::vector<Splice> splices;
  for (std::size_t r = 0; r < records.size(); ++r) {
    if (Result<void> fits = check_record_length(records[r]); !fits) return fits.error();
    const std::uint8_t* entry = entries[static_cast<std::size_t>(records[r].unit)].data();
    const std::int64_t start = std::int64_t{read_be16(entry + DIRECTORY_START_FIELD)} * SECTOR;
    // The sectors the old record took.
    const std::int64_t room =
        std::max<std::int64_t>(1, whole_sectors(read_be24(entry + DIRECTORY_RECORD_SIZE_FIELD))) *
        SECTOR;
    if (start < static_cast<std::int64_t>(DIRECTORY_SIZE)) {  // the record would overwrite it
      return Error{ErrorCode::SharedBytes, records[r].name};
    }
    splices.push_back(record_splice(start, room, records, r));
  }
  if (!order_splices(splices)) {
    return Error{ErrorCode::SharedBytes, records[splices.front().record].name};
  }
  out.placements = placements_of(splices, records.size());

  // The directory as read, with the entries' new start sectors and sizes: a splice of its own
  // at the archive's start, of the same length.
  std::vector<std::uint8_t> directory(directory_entry_offset(entries.size()));
  std::memcpy(directory.data(), layout.directory.header.data(), DIRECTORY_HEADER_SIZE);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::uint8_t* entry = directory.data() + directory_entry_offset(i);
    std::memcpy(entry, entries[i].data(), DIRECTORY_ENTRY_SIZE);
    const std::int64_t start = std::int64_t{read_be16(entry + DIRECTORY_START_FIELD)} * SECTOR;
    const std::int64_t moved = moved_position(splices, start);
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
