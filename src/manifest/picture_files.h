// What became of the picture files that extract wrote, told from PICTURES alone: its manifest
// records each file's size, CRC-32 and modification time, and the files are compared with that.
//
// A file whose size and time are as recorded is taken as it was without being read, as make and
// git take it; any other is read and its CRC-32 compared. So a whole disc's extract is checked
// by one look at each directory entry, and a folder copied without its times (or moved to a
// file system that keeps them differently: FAT's 2 s, a time zone's shift) is only slower,
// never wrong. A file written in the same tick of the file system's clock as the manifest could
// still be edited within that tick without its time changing: such files (a recorded time not
// before the manifest's own) are always read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "manifest/manifest.h"

enum class FileState : std::uint8_t {
  Unchanged,
  Edited,
  Deleted,
  NotRecorded,  // a manifest of an earlier version, which recorded nothing of the file
};

// The path of a file of the manifest ("BGCG/BGCG000.png", "/" between folders) in `pictures`,
// spelled with the platform's separator.
[[nodiscard]] std::string picture_file_path(const std::string& pictures,
                                            const std::string& relative);

// The time before which a recorded file time is trusted: that of the manifest at
// `manifest_path` (0 when it can't be had, so that every file is read).
[[nodiscard]] std::int64_t trusted_before_of(const std::string& manifest_path);

// What became of the file of a written picture, at `path`. Fails with CannotRead when something
// is there that can't be read.
[[nodiscard]] Result<FileState> check_picture_file(const ManifestPicture& picture,
                                                   const std::string& path,
                                                   std::int64_t trusted_before_ns);

// One file of PICTURES that was edited or deleted.
struct FileFinding {
  std::string file;  // relative to PICTURES, with "/" between folders
  FileState state = FileState::Edited;
};

// The files that extract wrote that were edited or deleted since, in the manifest's order, of
// those that `select(file)` accepts (the manifest's relative names); one that can't be read is
// passed over. (The files saved under other names are found by manifest/edit_files.h.)
[[nodiscard]] std::vector<FileFinding> changed_files(
    const std::string& pictures, const Manifest& manifest, std::int64_t trusted_before_ns,
    const std::function<bool(const std::string& file)>& select);
