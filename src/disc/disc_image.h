// Disc images: a cue sheet with its data file, or a bare image of cooked (2,048-byte) or raw
// (2,352-byte, Mode 1 or Mode 2 Form 1) sectors, recognised by their bytes, never by their
// names. The image's ISO 9660 file system is walked for the folder holding 1ST.BIN, and each
// file found there is read in place, through positioned reads of the image: nothing is copied
// out, and reading takes no memory beyond the caller's buffer. Several threads may read the
// files of one open image at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_source.h"
#include "base/result.h"
#include "disc/iso9660.h"
#include "disc/track.h"

struct DiscImageState;
struct DiscImageStateDeleter {
  void operator()(DiscImageState* state) const;
};

struct DiscImage {
  std::string path;       // as the caller named it: the cue sheet or the bare image
  std::string data_path;  // the file that holds the data track (a cue's data file)
  bool from_cue_sheet = false;
  std::int32_t track_number = 1;  // the data track's number (1 for a bare image)
  TrackLayout track;              // its mode and where its sectors lie in the data file
  std::string folder;             // the folder holding 1ST.BIN, such as "/" or "/GAME/DATA"
  // 1ST.BIN, then each of BGCG.PAK, EVENTCG.PAK, CHARCG.PAK, PORT.PAK, TELOPCG.PAK and SSCG.PAK
  // that the folder holds, in that order.
  std::vector<DiscFile> files;
  std::unique_ptr<DiscImageState, DiscImageStateDeleter> state;  // the open data file
};

// Opens the image at `path` and reads its file system. On failure leaves `image` closed and
// fails with one of the codes of an image that can't be read (ImageCannotOpen to FilePastEnd),
// `path` its subject.
[[nodiscard]] Result<void> open_disc_image(const std::string& path, DiscImage& image);

// The found file whose name equals `name` in any ASCII letter case ("bgcg.pak"), or nullptr.
[[nodiscard]] const DiscFile* find_disc_file(const DiscImage& image, std::string_view name);

// The bytes of `file`, one of `image.files`, read in place. The image must stay open. A file
// that is not one of them gives an empty source.
[[nodiscard]] ByteSource disc_file_source(const DiscImage& image, const DiscFile& file);

// Whether a cue sheet's FILE name is an absolute path, which reaches its file from any folder.
[[nodiscard]] bool is_absolute_cue_name(std::string_view name);

// The file a cue sheet at `sheet` names `name`: `name` itself when absolute, else relative to
// the sheet's folder; a bare name is found in any letter case where the system minds it.
[[nodiscard]] std::string cue_file_path(const std::string& sheet, const std::string& name);

// A cheap look at the bytes of `path`: true when it begins like a cue sheet, or has the sync
// pattern of raw sectors, or a volume descriptor in sector 16. open_disc_image decides.
[[nodiscard]] bool looks_like_disc_image(const std::string& path);

// Closes the image's data file; the records stay.
void close_disc_image(DiscImage& image);
