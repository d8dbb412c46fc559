// Writing a disc image back: a copy of the whole image with some of its files' bytes replaced
// in place, each within the sectors its old extent had. Unchanged parts are copied in large
// blocks through positioned reads, so memory stays small whatever the image's size; only the
// sectors that change are rebuilt, in raw images with their codes computed anew.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "disc/disc_image.h"
#include "platform/file_set.h"
#include "platform/output_file.h"

struct FileReplacement {
  const DiscFile* file = nullptr;   // one of image.files
  std::vector<std::uint8_t> bytes;  // its new content
};

// FileOutgrewExtent, naming the file and the sectors it lacks, when `new_size` bytes need more
// sectors than `file`'s extent has: it can't be written over its old extent.
[[nodiscard]] Result<void> check_fits_extent(const DiscFile& file, std::int64_t new_size);

// Writes a copy of `image`'s data file to `new_image_path` with each replaced file's bytes over
// its extent, the rest of its last sector zero-filled, and its directory record's size set to
// the new size; the sectors of the old extent past the new last one stay as they were. Raw
// sectors keep their sync, header and subheader and get their EDC and parity anew. An image
// read from a cue sheet also gets a copy of the sheet at `new_cue_path`, its data file's FILE
// line naming the new data file relative to the sheet; `new_cue_path` is unused otherwise.
//
// Every file is written under a temporary name beside its final one and renamed only when
// whole. On failure (a file that outgrew its extent, a replaced file that shares a sector
// with any other file, folder or record of the volume, a target that is the image being read,
// a read or write error) leaves nothing behind and fails with one of the codes of an image that
// can't be written (FileOutgrewExtent to CueNamesNoDataFile), `new_image_path` its subject. The
// image need not be open: its data file is opened anew.
[[nodiscard]] Result<void> write_patched_image(const DiscImage& image,
                                               const std::vector<FileReplacement>& files,
                                               const std::string& new_image_path,
                                               const std::string& new_cue_path);

// Where a stretch of the new data file came from: its `size` bytes from `new_byte` on are the
// source data file's bytes from `source_byte` on, or bytes of its own (source_byte NEW_BYTES:
// rebuilt sectors, moved files' new sectors, the grown track's, the cooked form's).
inline constexpr std::int64_t NEW_BYTES = -1;
struct ImageRun {
  std::int64_t new_byte = 0;
  std::int64_t size = 0;
  std::int64_t source_byte = NEW_BYTES;
};

// The new image and its cue sheet, each written whole under a temporary name beside its final
// one and not yet committed, for a caller that commits them in one set with files of its own.
struct StagedImage {
  OutputFile files[2];    // the image, then its cue sheet
  std::string paths[2];   // their final names
  std::size_t count = 0;  // 1, or 2 with a cue sheet
  // The new data file (files[0]) from its first byte to its last, run after run in order, no
  // two neighbours of one kind that could be one run; the sheet is always bytes of its own.
  std::vector<ImageRun> layout;
};

// write_patched_image up to the commit: on success `staged` holds the files to commit (or to
// discard); on failure nothing is left, and it fails as write_patched_image does.
[[nodiscard]] Result<void> stage_patched_image(const DiscImage& image,
                                               const std::vector<FileReplacement>& files,
                                               const std::string& new_image_path,
                                               const std::string& new_cue_path,
                                               StagedImage& staged);

// The staged files as a set to commit (platform/file_set.h); `staged` must outlive it.
[[nodiscard]] std::vector<SetFile> staged_image_set(StagedImage& staged);

// Removes the staged files.
void discard_staged_image(StagedImage& staged);
