/*
 * Compares the picture files on disc with what the manifest recorded of them. check_each walks the
 * manifest and sorts each result of check_picture_file into a PicturesState that its caller owns;
 * pictures_state and changed_files both build on it, so they judge a file alike. pictures_state
 * then searches the archive folders for pictures the manifest lacks. The tests of one file run
 * from cheap to costly: its stamp, its size, its time and last its whole contents.
 */
#include "manifest/picture_files.h"

#include <algorithm>
#include <map>
#include <utility>

#include "manifest/describe.h"
#include "platform/ascii.h"
#include "platform/files.h"

namespace {

// A dot in first place doesn't count: ".png" is refused, while "A.Png" passes because its
// extension is compared in upper case.
bool is_picture_name(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string extension = ascii_upper(std::string_view(name).substr(dot));
  return extension == ".PNG" || extension == ".BMP";
}

bool has_file(const ManifestPicture& picture) {
  return picture.status == "written" && picture.file.has_value();
}

void check_each(const std::string& pictures, const Manifest& manifest,
                std::int64_t trusted_before_ns,
                const std::function<bool(const std::string&)>& select, PicturesState& state) {
  for (const ManifestArchive& archive : manifest.archives) {
    for (const ManifestPicture& picture : archive.pictures) {
      // An empty `select` accepts every file, and is tested first because calling an empty
      // std::function throws. A file skipped here isn't counted in `files`.
      if (!has_file(picture) || (select && !select(*picture.file))) continue;
      ++state.files;
      Result<FileState> checked = check_picture_file(
          picture, picture_file_path(pictures, *picture.file), trusted_before_ns);
      if (!checked) {
        state.unreadable.push_back(std::move(checked.error()));
      } else if (*checked == FileState::NotRecorded) {
        ++state.not_recorded;
      } else if (*checked != FileState::Unchanged) {
        state.changed.push_back({*picture.file, *checked});
      }
    }
  }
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
    // No stamp can mean no file or one that can't be examined; only the first counts as deleted.
    if (!entry_exists(path)) return FileState::Deleted;
    return Error{ErrorCode::CannotRead, path, {.reason = reason}};
  }
  // Asked after the stamp, so a missing file is Deleted even when the manifest recorded nothing of
  // it.
  if (!picture.file_size || !picture.file_crc32) return FileState::NotRecorded;
  if (stamp.size != *picture.file_size) return FileState::Edited;
  // Strictly before: with the manifest's time at 500, an unchanged file time of 499 is trusted,
  // but one of 500 has the file read.
  if (picture.file_time_ns && stamp.written_ns == *picture.file_time_ns &&
      *picture.file_time_ns < trusted_before_ns) {
    return FileState::Unchanged;
  }
  std::vector<std::uint8_t> bytes;
  if (!read_whole_file(path, bytes, reason)) {
    return Error{ErrorCode::CannotRead, path, {.reason = reason}};
  }
  // The size is compared again because the file may have changed between the stamp and the read.
  if (std::cmp_not_equal(bytes.size(), *picture.file_size) ||
      crc32_of(bytes.data(), bytes.size()) != *picture.file_crc32) {
    return FileState::Edited;
  }
  return FileState::Unchanged;
}

PicturesState pictures_state(const std::string& pictures, const Manifest& manifest,
                             std::int64_t trusted_before_ns) {
  PicturesState state;
  check_each(pictures, manifest, trusted_before_ns, {}, state);

  // Every file the manifest has, by its name in upper case, and each archive folder once.
  std::map<std::string, std::string> known;
  std::vector<std::string> folders;
  for (const ManifestArchive& archive : manifest.archives) {
    // Archives may share a folder; searching it twice would report its unknown files twice.
    if (std::find(folders.begin(), folders.end(), archive.folder) == folders.end()) {
      folders.push_back(archive.folder);
    }
    for (const ManifestPicture& picture : archive.pictures) {
      // Pictures of any status go in, so a file whose picture isn't "written" is not reported as
      // unknown.
      if (picture.file) known.emplace(ascii_upper(*picture.file), *picture.file);
    }
  }
  for (const std::string& folder : folders) {
    const std::string folder_path = picture_file_path(pictures, folder);
    for (const std::string& name : list_directory(folder_path)) {
      const std::string file = folder + "/" + name;
      if (!is_picture_name(name)) continue;
      const std::string path = join_path(folder_path, name);
      // A name that differs from a listed one only in letter case is that file where the file
      // system ignores letter case (as Windows' do), and another file elsewhere.
      const auto listed = known.find(ascii_upper(file));
      if (listed != known.end() && (listed->second == file ||
                                    same_file(path, picture_file_path(pictures, listed->second)))) {
        continue;
      }
      // Asked last, so that a directory named like a picture is left out.
      if (is_file(path)) state.unknown.push_back(file);
    }
  }
  return state;
}

std::vector<FileFinding> changed_files(const std::string& pictures, const Manifest& manifest,
                                       std::int64_t trusted_before_ns,
                                       const std::function<bool(const std::string& file)>& select) {
  PicturesState state;
  check_each(pictures, manifest, trusted_before_ns, select, state);
  // A member isn't moved on return by itself; without std::move the vector would be copied.
  return std::move(state.changed);
}
