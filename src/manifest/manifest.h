// The record of an extract: what came from where. `extract` writes it as DIR/manifest.json,
// `list --json` prints it, and `pack` reads it to know which file holds which picture.
//
// {
//   "tool": "pak2bmp", "version": "0.2.0",
//   "sources": [{"path": "disc", "kind": "folder"}],           // or "archive", "image"
//   "options": {"format": "png", "half_width": false, "only": ["BGCG", ...]},
//   "archives": [{
//     "name": "BGCG", "source": 0, "path": "disc/BGCG.PAK", "folder": "BGCG",
//     "size": 2009088, "crc32": 305419896,
//     "image": {"path": "game.cue", "data_file": "game.bin", "track": 1, "mode": "MODE1/2352",
//               "extent_sector": 1234, "size": 2009088},           // only from a disc image
//     "pictures": [{"file": "BGCG/BGCG000.png", "stem": "BGCG000", "unit": 0, "item": null,
//                   "offset": 4096, "length": 6144, "crc32": 1234, "width": 640,
//                   "height": 240, "status": "written", "file_size": 40210,
//                   "file_crc32": 2882400018, "file_time_ns": 1798790400123456789}, ...],
//     "skipped_units": [{"label": "CHARCG bundle 3", "unit": 3, "reason": "..."}]
//   }]
// }
//
// A picture's "status" is "written", "skipped" (with "reason"; no file; width and height 0) or
// "empty" (height 0, which has no PNG form; no file). "renamed_from" is there when the stem was
// taken already in this archive (letter case ignored) and the picture got a "~2", "~3" ... stem.
// "file" is relative to the manifest's folder, with "/" as separator, or null when none was
// written. "unit" and "item" are the walk's positions: the range index (sector table), bundle and
// item entry index (bundles), directory entry index (SSCG); "item" is null outside bundles.
// "offset" and "length" give the record's bytes in the archive as read; "crc32" is zlib's CRC-32
// of those bytes.
//
// For each file it wrote, extract records "file_size", "file_crc32" (zlib's CRC-32 of the file's
// bytes) and "file_time_ns" (its modification time as extract saw it after writing, in
// nanoseconds since 1970), so that `status` and a later extract can tell an edited file from
// the one written: a file of the recorded size and time is taken as it was without being read
// (see manifest/picture_files.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

struct ManifestPicture {
  std::optional<std::string> file;
  std::string stem;
  std::optional<std::string> renamed_from;
  std::int32_t unit = 0;
  std::optional<std::int32_t> item;
  std::int64_t offset = 0;
  std::int64_t length = 0;
  std::uint32_t crc32 = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::string status;  // "written", "skipped", "empty"
  std::optional<std::string> reason;
  // The file as extract wrote it; absent where none was written, in `list --json` and in the
  // manifests of earlier versions.
  std::optional<std::int64_t> file_size;
  std::optional<std::uint32_t> file_crc32;
  std::optional<std::int64_t> file_time_ns;
  // How many bytes the record may grow and still be written where it is; given by `list`.
  std::optional<std::int64_t> room = std::nullopt;

  bool operator==(const ManifestPicture&) const = default;
};

struct ManifestSkippedUnit {
  std::string label;
  std::int32_t unit = 0;
  std::string reason;

  bool operator==(const ManifestSkippedUnit&) const = default;
};

struct ManifestImageExtent {
  std::string path;       // the image or .cue as given
  std::string data_file;  // the file that holds the track's sectors
  std::int32_t track = 1;
  std::string mode;  // "MODE1/2048", "MODE1/2352", "MODE2/2352"
  std::int64_t extent_sector = 0;
  std::int64_t size = 0;

  bool operator==(const ManifestImageExtent&) const = default;
};

struct ManifestArchive {
  std::string name;  // the category: "BGCG" ...
  std::int32_t source = 0;
  std::string path;    // the archive as it was read (inside an image: its path in the image)
  std::string folder;  // the pictures' folder, relative to the manifest's
  std::int64_t size = 0;
  std::uint32_t crc32 = 0;
  std::optional<ManifestImageExtent> image;
  std::vector<ManifestPicture> pictures;
  std::vector<ManifestSkippedUnit> skipped_units;

  bool operator==(const ManifestArchive&) const = default;
};

struct ManifestSource {
  std::string path;
  std::string kind;  // "folder", "archive", "image"

  bool operator==(const ManifestSource&) const = default;
};

struct ManifestOptions {
  std::string format = "png";  // "png" or "bmp"
  bool half_width = false;
  std::vector<std::string> only;  // categories, upper case; empty: all

  bool operator==(const ManifestOptions&) const = default;
};

struct Manifest {
  std::string tool = "pak2bmp";
  std::string version;
  std::vector<ManifestSource> sources;
  ManifestOptions options;
  std::vector<ManifestArchive> archives;

  bool operator==(const Manifest&) const = default;
};

// The manifest as JSON text (UTF-8, indented, ending in a newline).
[[nodiscard]] std::string manifest_to_json(const Manifest& manifest);

// The largest manifest read: a full disc's is some 570 kB, so a larger file is no manifest of
// extract, and is refused before any of it is read.
constexpr std::int64_t MAX_MANIFEST_BYTES = std::int64_t{64} * 1024 * 1024;

// Reads JSON text back; for text that is not a manifest, an Error of the Manifest... codes (no
// subject: the caller knows the path).
[[nodiscard]] Result<Manifest> manifest_from_json(std::string_view text);
