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

// A recorded name as compared: without its ";version", without a "." left at its end, and
// upper-cased in ASCII ("bgcg.pak;1" and "BGCG.PAK" give "BGCG.PAK", "README.;1" "README").
[[nodiscard]] std::string comparable_name(std::string_view recorded);
