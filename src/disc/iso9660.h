// The ISO 9660 file system of a data track: the primary volume descriptor, the directory tree,
// and the folder that holds 1ST.BIN with the archives beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_source.h"
#include "base/result.h"

// One file as its directory record describes it. Sectors count 2,048-byte logical blocks from
// the start of the track.
struct DiscFile {
  std::string name;                          // as recorded, without its ";1" version
  std::int64_t extent_sector = 0;            // the sector where its bytes begin
  std::int64_t size = 0;                     // bytes
  std::int64_t directory_record_sector = 0;  // the sector holding its directory record
  std::size_t directory_record_offset = 0;   // the record's first byte within that sector
};

struct VolumeScan {
  std::string folder;           // the folder holding 1ST.BIN: "/" or "/GAME/DATA", as recorded
  std::vector<DiscFile> files;  // 1ST.BIN, then each archive found, in the catalogue's order
};

// Bounds of the walk: deeper folders or more entries mean a damaged volume.
inline constexpr int MAX_FOLDER_DEPTH = 32;
inline constexpr std::int64_t MAX_DIRECTORY_ENTRIES = 200000;

// Reads the volume of `track` (the track's user data, 2,048 bytes a sector, `track.size`
// bytes in all) and finds the folder holding 1ST.BIN: the first such folder in a breadth-first
// walk from the root, folders of one level in the order of their records. A folder that would
// close a loop, lie deeper than MAX_FOLDER_DEPTH or past the end of the track is not entered;
// when no folder holds 1ST.BIN, the first such folder is the reason. Damage inside a folder
// that is read ends the walk. Fails with one of the file-system codes (EndsBeforeVolume to
// FilePastEnd).
[[nodiscard]] Result<void> scan_volume(const ByteSource& track, VolumeScan& scan);

// A run of sectors the volume puts to one use: a file's or a folder's extent, the volume
// descriptor set, or a path table.
enum class ExtentKind : std::uint8_t { File, Folder, Descriptors, PathTable };
struct VolumeExtent {
  ExtentKind kind = ExtentKind::File;
  std::string path;  // a file's or folder's: "/GAME/BGCG.PAK", without ";1"; "/" the root
  std::int64_t first_sector = 0;  // a file's or folder's data, behind its attribute record
  std::int64_t sector_count = 0;  // of the data
  // Where a file's directory record lies (-1 for the others), to tell a file from its copies.
  std::int64_t record_sector = -1;
  std::size_t record_offset = 0;
  // The tree whose record it is: 0 the primary descriptor's, 1 on a supplementary one's (a
  // Joliet tree) in the order of the descriptors.
  int tree = 0;
  // Sectors of the extended attribute record before first_sector, which travel with it.
  std::int64_t attribute_sectors = 0;
};

// Every run of sectors the volume of `track` uses: the descriptor set, the path tables, every
// folder reached from the root of the primary descriptor and of each supplementary one (a
// Joliet tree), and every file they hold. Folders are walked as scan_volume
// walks them, but all of them: one that would close a loop or lie too deep is listed, not
// entered. Damage in any folder's records is a failure, with the code scan_volume would give:
// a volume that can't be listed whole can't be said to keep its files apart.
[[nodiscard]] Result<void> list_volume_extents(const ByteSource& track,
                                               std::vector<VolumeExtent>& extents);

// A recorded name as compared: without its ";version", without a "." left at its end, and
// upper-cased in ASCII ("bgcg.pak;1" and "BGCG.PAK" give "BGCG.PAK", "README.;1" "README").
// The volume space size field of a primary or supplementary descriptor (both byte orders),
// and the descriptors' types that have it.
inline constexpr std::size_t VOLUME_SPACE_SIZE_FIELD = 80;
[[nodiscard]] bool descriptor_has_volume_size(std::uint8_t type);

// A directory record's extent and data length fields (both byte orders, 8 bytes each).
inline constexpr std::size_t RECORD_EXTENT_FIELD = 2;
inline constexpr std::size_t RECORD_LENGTH_FIELD = 10;

[[nodiscard]] std::string comparable_name(std::string_view recorded);
