/*
 * Reads the ISO 9660 volume of a track addressed in whole sectors, for two callers with different
 * needs. scan_volume looks for the shallowest folder holding the index file and hands over that
 * folder's wanted files, failing on whatever would keep one from being read as a single run of
 * bytes. list_volume_extents instead lists what occupies sectors: the descriptor set, path tables,
 * folders and files of the primary and supplementary trees. Both start from
 * find_primary_descriptor, decode the root record held inside the descriptor, and walk folders
 * breadth first through read_folder, with a set of visited extents and a running entry count to
 * bound the walk.
 */
#include "disc/iso9660.h"

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <set>

#include "base/catalogue.h"
#include "base/sector.h"
#include "platform/ascii.h"

namespace {

// Signed and 64 bits wide, so a 32-bit sector number from the disc times the sector size can't
// overflow.
constexpr auto SECTOR = static_cast<std::int64_t>(SECTOR_SIZE);
constexpr std::int64_t FIRST_DESCRIPTOR = 16;
// Bounds the loops over descriptors when no terminator turns up.
constexpr int MAX_DESCRIPTORS = 64;  // a descriptor set is a few sectors long
constexpr std::uint8_t PRIMARY_DESCRIPTOR = 1;
constexpr std::uint8_t SET_TERMINATOR = 255;
constexpr std::size_t ROOT_RECORD = 156;
constexpr std::size_t BLOCK_SIZE_FIELD = 128;
// The path tables: their size, and the sectors of the L table, its copy (little-endian) and of
// the M table and its copy (big-endian); a copy at sector 0 is absent.
constexpr std::size_t PATH_TABLE_SIZE = 132;
// Each is a pair of 4-byte sector numbers: 140 and 144 for the L table, 148 and 152 for the M
// table.
constexpr std::size_t L_PATH_TABLES = 140;
constexpr std::size_t M_PATH_TABLES = 148;

// A directory record's fields.
constexpr std::size_t RECORD_MIN = 33;  // the fixed part, before the name
constexpr std::size_t EXTENDED_LENGTH = 1;
// This field and the data length are each recorded twice, little-endian then big-endian, hence 8
// bytes apart; only the little-endian half is read.
constexpr std::size_t EXTENT = 2;
constexpr std::size_t DATA_LENGTH = 10;
constexpr std::size_t FLAGS = 25;
constexpr std::size_t UNIT_SIZE = 26;
constexpr std::size_t INTERLEAVE_GAP = 27;
constexpr std::size_t NAME_LENGTH = 32;
constexpr std::uint8_t FLAG_DIRECTORY = 0x02;
// The file goes on in a further record, so one extent doesn't hold it all.
constexpr std::uint8_t FLAG_MORE_EXTENTS = 0x80;

using Sector = std::array<std::uint8_t, SECTOR>;

// Assembled byte by byte, so neither the alignment of `p` nor the host's byte order matters. The
// bytes 00 08 00 00 give 2048.
std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// A decoded directory record. `extent` already points past the attribute sectors, so the location
// as recorded is `extent - attribute_sectors`. `record_sector` and `record_offset` tell where the
// record itself lies, except for a root record, which is decoded with zeros there.
struct Record {
  std::string name;  // as recorded; "." and ".." for the special names 00 and 01
  std::int64_t attribute_sectors;
  std::int64_t extent;
  std::int64_t size;
  std::uint8_t flags;
  bool interleaved;
  std::int64_t record_sector;
  std::size_t record_offset;
};

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[3]} | std::uint32_t{p[2]} << 8 | std::uint32_t{p[1]} << 16 |
         std::uint32_t{p[0]} << 24;
}

// Checks no lengths itself: `r` must have its fixed part and its whole name in memory. read_folder
// checks that before calling. A root record needs no check, since even a 255-byte name ends at 156
// + 33 + 255 = 444, well within the descriptor's sector.
Record decode_record(const std::uint8_t* r, std::int64_t sector, std::size_t offset) {
  Record record;
  const std::size_t name_length = r[NAME_LENGTH];
  const char* name = reinterpret_cast<const char*>(r + RECORD_MIN);
  if (name_length == 1 && (name[0] == 0 || name[0] == 1)) {
    record.name = name[0] == 0 ? "." : "..";
  } else {
    record.name.assign(name, name_length);
  }
  // File data begins behind the extended attribute record, if there is one.
  record.attribute_sectors = r[EXTENDED_LENGTH];
  // A recorded location of 100 with one attribute sector gives 101, where the data starts.
  record.extent = static_cast<std::int64_t>(le32(r + EXTENT)) + r[EXTENDED_LENGTH];
  record.size = le32(r + DATA_LENGTH);
  record.flags = r[FLAGS];
  // Either field being nonzero means the file's sectors alternate with gaps, so its bytes aren't
  // contiguous.
  record.interleaved = r[UNIT_SIZE] != 0 || r[INTERLEAVE_GAP] != 0;
  record.record_sector = sector;
  record.record_offset = offset;
  return record;
}

// A short read counts as failure, so callers never decode a partly filled sector.
bool read_sector(const ByteSource& track, std::int64_t sector, Sector& bytes) {
  return read_at(track, sector * SECTOR, bytes.data(), bytes.size()) == bytes.size();
}

// Rounds up: 0 bytes take 0 sectors, 2048 take 1, 2049 take 2.
std::int64_t sectors_of(std::int64_t size) { return (size + SECTOR - 1) / SECTOR; }

// The track's size is rounded down, so a partial sector at its end doesn't count as room.
bool inside(const ByteSource& track, std::int64_t extent, std::int64_t size) {
  return extent >= 0 && extent + sectors_of(size) <= track.size / SECTOR;
}

// A folder waiting to be walked. The root has an empty path and depth 0, so a child's path, built
// as path + "/" + name, starts with a single slash.
struct Folder {
  std::int64_t extent;
  std::int64_t size;
  std::string path;
  int depth;
};

// Reads every record of `folder` into `records`, checking each one's length against its
// sector. Damage ends the walk.
Result<void> read_folder(const ByteSource& track, const Folder& folder,
                         std::vector<Record>& records, std::int64_t& entries) {
  Sector bytes;
  for (std::int64_t i = 0; i < sectors_of(folder.size); ++i) {
    const std::int64_t sector = folder.extent + i;
    if (!read_sector(track, sector, bytes)) {
      return Error{ErrorCode::SectorUnreadable, {}, {.sector = sector}};
    }
    // The last sector may be used only in part: a folder of 3000 bytes has 2048 in its first
    // sector and 952 in its second.
    const std::size_t end = static_cast<std::size_t>(std::min(SECTOR, folder.size - i * SECTOR));
    std::size_t at = 0;
    while (at < end) {
      const std::size_t length = bytes[at];
      // Leaves only this sector; records don't cross sector boundaries, so the next one starts
      // afresh at offset 0.
      if (length == 0) break;  // the rest of the sector is padding
      // Has to precede the next test: once the record is known to end within the sector and to
      // have its 33 fixed bytes, reading its name length stays inside the buffer.
      if (at + length > bytes.size()) {
        return Error{ErrorCode::RecordPastSector, {}, {.sector = sector}};
      }
      // A length of 40 with an 8-byte name is refused, as 33 + 8 = 41.
      if (length < RECORD_MIN || RECORD_MIN + bytes[at + NAME_LENGTH] > length) {
        return Error{ErrorCode::RecordTooShort, {}, {.sector = sector}};
      }
      // The count belongs to the caller and runs on across folders, "." and ".." included, so the
      // limit holds for a whole walk rather than for one folder.
      if (++entries > MAX_DIRECTORY_ENTRIES) {
        return Error{ErrorCode::TooManyEntries, {}, {.limit = MAX_DIRECTORY_ENTRIES}};
      }
      records.push_back(decode_record(bytes.data() + at, sector, at));
      at += length;
    }
  }
  return {};
}

// On success `descriptor` holds the primary descriptor's sector, from which callers take the root
// record and path tables.
Result<void> find_primary_descriptor(const ByteSource& track, Sector& descriptor) {
  if (track.size < (FIRST_DESCRIPTOR + 1) * SECTOR) {
    return Error{ErrorCode::EndsBeforeVolume};
  }
  for (int i = 0; i < MAX_DESCRIPTORS; ++i) {
    const std::int64_t sector = FIRST_DESCRIPTOR + i;
    if (!read_sector(track, sector, descriptor) ||
        std::string_view(reinterpret_cast<const char*>(descriptor.data() + 1), 5) != "CD001") {
      // A bad first sector means there is no volume at all; a bad later one means a descriptor set
      // began but held no primary descriptor.
      return i == 0 ? Error{ErrorCode::NoVolume} : Error{ErrorCode::NoPrimaryDescriptor};
    }
    if (descriptor[0] == PRIMARY_DESCRIPTOR) return {};
    if (descriptor[0] == SET_TERMINATOR) break;
  }
  return Error{ErrorCode::NoPrimaryDescriptor};
}

// Expects a name already passed through comparable_name. The exact length test keeps out longer
// names that merely begin with a base name and end in the extension.
bool is_wanted(std::string_view comparable) {
  if (comparable == INDEX_FILE_NAME) return true;
  for (const CatalogueRow& row : CATALOGUE) {
    if (comparable.size() == row.base_name.size() + 4 && comparable.starts_with(row.base_name) &&
        comparable.ends_with(ARCHIVE_EXTENSION)) {
      return true;
    }
  }
  return false;
}

// The rank of a wanted file in VolumeScan::files: 1ST.BIN first, then the catalogue's order.
std::size_t rank_of(std::string_view comparable) {
  // take_files asks only about names is_wanted accepted, so one of the returns before the last is
  // always taken.
  if (comparable == INDEX_FILE_NAME) return 0;
  for (std::size_t i = 0; i < CATALOGUE.size(); ++i) {
    if (comparable.starts_with(CATALOGUE[i].base_name)) return i + 1;
  }
  return CATALOGUE.size() + 1;
}

// Takes the wanted files of the folder that holds 1ST.BIN, checking that each lies whole in
// the track and in one plain extent.
Result<void> take_files(const ByteSource& track, const Folder& folder,
                        const std::vector<Record>& records, VolumeScan& scan) {
  std::vector<std::pair<std::size_t, DiscFile>> found;
  std::set<std::string> seen;
  for (const Record& record : records) {
    if ((record.flags & FLAG_DIRECTORY) != 0) continue;
    const std::string comparable = comparable_name(record.name);
    // Of records whose names compare equal, such as two versions of one file, the first wins and
    // the later ones aren't even checked.
    if (!is_wanted(comparable) || !seen.insert(comparable).second) continue;
    DiscFile file{record.name.substr(0, record.name.find(';')), record.extent, record.size,
                  record.record_sector, record.record_offset};
    if ((record.flags & FLAG_MORE_EXTENTS) != 0 || record.interleaved) {
      return Error{ErrorCode::FileNotPlain, {}, {.name = file.name}};
    }
    if (!inside(track, record.extent, record.size)) {
      return Error{ErrorCode::FilePastEnd, {}, {.sector = record.extent, .name = file.name}};
    }
    found.emplace_back(rank_of(comparable), std::move(file));
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // `scan` is touched only from here on, after every wanted file has passed, so a failure leaves
  // it as it was.
  scan.folder = folder.path.empty() ? "/" : folder.path;
  scan.files.clear();
  for (auto& [rank, file] : found) scan.files.push_back(std::move(file));
  return {};
}

void list_path_tables(const Sector& primary, std::vector<VolumeExtent>& extents);

// The descriptor set, from sector 16 to its terminator, and the path tables the primary
// descriptor names.
void list_volume_records(const ByteSource& track, const Sector& primary,
                         std::vector<VolumeExtent>& extents) {
  Sector descriptor;
  std::int64_t count = 0;
  while (count < MAX_DESCRIPTORS && read_sector(track, FIRST_DESCRIPTOR + count, descriptor) &&
         std::string_view(reinterpret_cast<const char*>(descriptor.data() + 1), 5) == "CD001") {
    // Counted before the terminator test, so the terminator's sector belongs to the extent: a
    // primary, a supplementary and a terminator give 3 sectors, 16 to 18.
    ++count;
    if (descriptor[0] == SET_TERMINATOR) break;
  }
  extents.push_back({ExtentKind::Descriptors, "", FIRST_DESCRIPTOR, count});
  list_path_tables(primary, extents);
}

// The path tables a primary or supplementary descriptor names.
void list_path_tables(const Sector& primary, std::vector<VolumeExtent>& extents) {
  // One size serves all the copies, as the descriptor records it once.
  const std::int64_t table_sectors = sectors_of(le32(primary.data() + PATH_TABLE_SIZE));
  for (int i = 0; i < 2; ++i) {
    const std::int64_t l = le32(primary.data() + L_PATH_TABLES + 4 * i);
    const std::int64_t m = be32(primary.data() + M_PATH_TABLES + 4 * i);
    for (const std::int64_t at : {l, m}) {
      if (at != 0) extents.push_back({ExtentKind::PathTable, "", at, table_sectors});
    }
  }
}

}  // namespace

namespace {

constexpr std::uint8_t SUPPLEMENTARY_DESCRIPTOR = 2;

// Every folder and file of the tree from `root`, into `extents`.
Result<void> list_tree(const ByteSource& track, const Record& root, int tree,
                       std::vector<VolumeExtent>& extents, std::int64_t& entries) {
  // The root is listed even when it lies outside the track. Folders get -1 and 0 in place of a
  // record position; only files carry a real one.
  extents.push_back({ExtentKind::Folder, "/", root.extent, sectors_of(root.size), -1, 0, tree,
                     root.attribute_sectors});
  std::deque<Folder> queue;
  // A root that doesn't fit is simply not walked, and the listing still succeeds.
  if (inside(track, root.extent, root.size)) queue.push_back({root.extent, root.size, "", 0});
  std::set<std::int64_t> visited{root.extent};
  std::vector<Record> records;
  while (!queue.empty()) {
    const Folder folder = std::move(queue.front());
    queue.pop_front();
    records.clear();
    if (Result<void> read = read_folder(track, folder, records, entries); !read) return read;
    for (const Record& record : records) {
      // These two point back at the folder itself and its parent, which are listed on their own
      // account.
      if (record.name == "." || record.name == "..") continue;
      const std::string path = folder.path + "/" + record.name.substr(0, record.name.find(';'));
      if ((record.flags & FLAG_DIRECTORY) == 0) {
        // Listed without checking that it lies in the track; a file in several extents yields one
        // entry per record.
        extents.push_back({ExtentKind::File, path, record.extent, sectors_of(record.size),
                           record.record_sector, record.record_offset, tree,
                           record.attribute_sectors});
        continue;
      }
      extents.push_back({ExtentKind::Folder, path, record.extent, sectors_of(record.size), -1, 0,
                         tree, record.attribute_sectors});
      // Unlike scan_volume, a folder that can't be entered is no error here: it has been listed
      // above and only its contents are left out. The visited set, keyed by extent, ends loops.
      if (visited.insert(record.extent).second && folder.depth + 1 <= MAX_FOLDER_DEPTH &&
          inside(track, record.extent, record.size)) {
        queue.push_back({record.extent, record.size, path, folder.depth + 1});
      }
    }
  }
  return {};
}

}  // namespace

bool descriptor_has_volume_size(std::uint8_t type) {
  return type == PRIMARY_DESCRIPTOR || type == SUPPLEMENTARY_DESCRIPTOR;
}

// Fills `extents` in a fixed order: descriptor set, primary path tables, primary tree, then path
// tables and tree of each supplementary descriptor. Earlier contents are dropped at once, and a
// failure midway leaves a partial list behind.
Result<void> list_volume_extents(const ByteSource& track, std::vector<VolumeExtent>& extents) {
  extents.clear();
  Sector descriptor;
  if (Result<void> found = find_primary_descriptor(track, descriptor); !found) return found;
  list_volume_records(track, descriptor, extents);
  // Shared by all the trees, so their entries together must stay within the limit.
  std::int64_t entries = 0;
  const Record root = decode_record(descriptor.data() + ROOT_RECORD, 0, 0);
  if (Result<void> listed = list_tree(track, root, 0, extents, entries); !listed) return listed;
  // The supplementary trees (Joliet's), each from its own descriptor's root.
  int tree = 0;
  // Goes through the set again from sector 16, reusing the buffer; the primary descriptor's
  // contents are no longer needed, as `root` is a copy.
  for (int i = 0; i < MAX_DESCRIPTORS; ++i) {
    if (!read_sector(track, FIRST_DESCRIPTOR + i, descriptor) ||
        std::string_view(reinterpret_cast<const char*>(descriptor.data() + 1), 5) != "CD001" ||
        descriptor[0] == SET_TERMINATOR) {
      break;
    }
    if (descriptor[0] != SUPPLEMENTARY_DESCRIPTOR) continue;
    list_path_tables(descriptor, extents);
    const Record other = decode_record(descriptor.data() + ROOT_RECORD, 0, 0);
    // The primary tree is number 0, so the first supplementary one becomes 1.
    if (Result<void> listed = list_tree(track, other, ++tree, extents, entries); !listed) {
      return listed;
    }
  }
  return {};
}

// Makes recorded names comparable: "1st.bin;1" becomes "1ST.BIN" and "README.;1" becomes "README".
// The version has to go first, or the trailing dot wouldn't be at the end.
std::string comparable_name(std::string_view recorded) {
  std::string_view name = recorded.substr(0, recorded.find(';'));
  if (name.ends_with('.')) name.remove_suffix(1);
  return ascii_upper(name);
}

Result<void> scan_volume(const ByteSource& track, VolumeScan& scan) {
  Sector descriptor;
  if (Result<void> found = find_primary_descriptor(track, descriptor); !found) return found;
  const std::uint32_t block_size = std::uint32_t{descriptor[BLOCK_SIZE_FIELD]} |
                                   std::uint32_t{descriptor[BLOCK_SIZE_FIELD + 1]} << 8;
  // Extents are recorded in logical blocks, and the code here multiplies them by the sector size,
  // so any other block size would lead to the wrong bytes.
  if (block_size != SECTOR) {
    return Error{ErrorCode::BlockSizeNot2048, {}, {.bytes = std::int64_t{block_size}}};
  }
  const Record root = decode_record(descriptor.data() + ROOT_RECORD, 0, 0);
  if (!inside(track, root.extent, root.size)) {
    return Error{ErrorCode::RootPastEnd};
  }

  // Breadth first, so that the shallowest folder holding 1ST.BIN wins. A folder that can't be
  // entered (a loop, too deep, past the end) is passed over; when no folder holds 1ST.BIN,
  // the first of those is the reason.
  std::deque<Folder> queue{{root.extent, root.size, "", 0}};
  std::set<std::int64_t> visited{root.extent};
  std::int64_t entries = 0;
  std::vector<Record> records;
  std::optional<Error> passed_over;
  while (!queue.empty()) {
    const Folder folder = std::move(queue.front());
    queue.pop_front();
    records.clear();
    if (Result<void> read = read_folder(track, folder, records, entries); !read) return read;
    // All of a folder's files are looked at before any of its subfolders is queued, and the first
    // match ends the walk.
    for (const Record& record : records) {
      if ((record.flags & FLAG_DIRECTORY) == 0 && comparable_name(record.name) == INDEX_FILE_NAME) {
        return take_files(track, folder, records, scan);
      }
    }
    for (const Record& record : records) {
      if ((record.flags & FLAG_DIRECTORY) == 0 || record.name == "." || record.name == "..") {
        continue;
      }
      // Stays empty when the folder is queued, in which case the assignment to `passed_over` below
      // changes nothing.
      std::optional<Error> problem;
      if (!visited.insert(record.extent).second) {
        problem = Error{ErrorCode::FolderLoop, {}, {.sector = record.extent}};
      } else if (folder.depth + 1 > MAX_FOLDER_DEPTH) {
        // With the root at depth 0, folders at exactly MAX_FOLDER_DEPTH are still entered.
        problem = Error{ErrorCode::FoldersTooDeep, {}, {.limit = MAX_FOLDER_DEPTH}};
      } else if (!inside(track, record.extent, record.size)) {
        problem = Error{ErrorCode::FolderPastEnd, {}, {.sector = record.extent}};
      } else {
        queue.push_back({record.extent, record.size,
                         folder.path + "/" + record.name.substr(0, record.name.find(';')),
                         folder.depth + 1});
      }
      if (!passed_over) passed_over = std::move(problem);
    }
  }
  if (passed_over) return std::move(*passed_over);
  return Error{ErrorCode::NoIndexInImage};
}
