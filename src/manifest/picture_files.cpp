/*
 * Compares picture files on disk with what the manifest recorded of them, cheapest test first:
 * presence, size, modification time, and last the CRC-32 of the bytes. changed_files walks the
 * pictures of each archive, builds a native path from the relative name and hands it to
 * check_picture_file. trusted_before_of supplies the time limit that both take as an argument, and
 * no state is kept between calls.
 */
#include "manifest/picture_files.h"

#include <algorithm>
#include <utility>

#include "manifest/describe.h"
#include "platform/files.h"

namespace {

// changed_files dereferences picture.file on the strength of this test.
bool has_file(const ManifestPicture& picture) {
  return picture.status == "written" && picture.file.has_value();
}


}  // namespace

std::string picture_file_path(const std::string& pictures, const std::string& relative) {
  std::string native_relative = relative;
  std::replace(native_relative.begin(), native_relative.end(), '/', native_separator());
  return join_path(pictures, native_relative);
}

std::int64_t trusted_before_of(const std::string& manifest_path) {
  FileStamp stamp;
  std::string reason;
  return file_stamp_of(manifest_path, stamp, reason) ? stamp.written_ns : 0;
}

Result<FileState> check_picture_file(const ManifestPicture& picture, const std::string& path,
                                     std::int64_t trusted_before_ns) {
  FileStamp stamp;
  std::string reason;
  if (!file_stamp_of(path, stamp, reason)) {
    // A failed stamp alone doesn't tell a deleted file from an unreadable one.
    if (!entry_exists(path)) return FileState::Deleted;
    return Error{ErrorCode::CannotRead, path, {.reason = reason}};
  }
  if (!picture.file_size || !picture.file_crc32) return FileState::NotRecorded;
  if (stamp.size != *picture.file_size) return FileState::Edited;
  // With a limit of 500, a file recorded and found at 499 is Unchanged unread, but one at 500 is
  // read.
  if (picture.file_time_ns && stamp.written_ns == *picture.file_time_ns &&
      *picture.file_time_ns < trusted_before_ns) {
    return FileState::Unchanged;
  }
  std::vector<std::uint8_t> bytes;
  if (!read_whole_file(path, bytes, reason)) {
    return Error{ErrorCode::CannotRead, path, {.reason = reason}};
  }
  // The size is compared again, as the file may have changed between stamp and read.
  if (std::cmp_not_equal(bytes.size(), *picture.file_size) ||
      crc32_of(bytes.data(), bytes.size()) != *picture.file_crc32) {
    return FileState::Edited;
  }
  return FileState::Unchanged;
}

std::vector<FileFinding> changed_files(const std::string& pictures, const Manifest& manifest,
                                       std::int64_t trusted_before_ns,
                                       const std::function<bool(const std::string& file)>& select) {
  std::vector<FileFinding> changed;
  for (const ManifestArchive& archive : manifest.archives) {
    for (const ManifestPicture& picture : archive.pictures) {
      // An empty select accepts every file.
      if (!has_file(picture) || (select && !select(*picture.file))) continue;
      const Result<FileState> checked = check_picture_file(
          picture, picture_file_path(pictures, *picture.file), trusted_before_ns);
      if (checked && (*checked == FileState::Edited || *checked == FileState::Deleted)) {
        changed.push_back({*picture.file, *checked});
      }
    }
  }
  return changed;
}
