/*
 * Finds the picture files saved in one or more folders of edits and tells how each stands against
 * the manifest. Control runs in one order: open_edit_folders loads the manifests and maps the
 * first one's archives onto each later one's, find_edit_files lists the folders and files each hit
 * under its archive and picture index, and files_of and found_state then read those results.
 * Everything is passed as plain indices into the first manifest, so the EditFolders given to
 * found_state must be the one the search ran on. Two archives count as one only when their picture
 * lists agree index by index, which lets one picture index serve for both.
 */
#include "manifest/edit_files.h"

#include <algorithm>
#include <map>
#include <utility>

#include "manifest/manifest_file.h"
#include "output/read_picture.h"
#include "pack/palette_mapping.h"
#include "platform/ascii.h"
#include "platform/files.h"

namespace {

// The unknown files given the nearest picture's name: each costs a comparison with every
// picture of its folder, and a folder of a million stray files must not hold a run up.
constexpr std::size_t MAX_NEAREST = 1000;

// The name without its extension, when the extension is .png or .bmp in any letter case; else
// empty.
std::string_view picture_base(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // The last dot decides, so "TELOP002.bak.png" has the base "TELOP002.bak" and doesn't match
  // TELOP002. A name that is only an extension, such as ".png", has no base and counts as no
  // picture.
  if (dot == std::string_view::npos || dot == 0) return {};
  const std::string extension = ascii_upper(name.substr(dot));
  if (extension != ".PNG" && extension != ".BMP") return {};
  return name.substr(0, dot);
}

// Callers dereference `file` once this holds, so both the status and the presence of a name are
// tested.
bool has_file(const ManifestPicture& picture) {
  return picture.status == "written" && picture.file.has_value();
}

// Stem, file name, status and picture size are left out: two manifests may name the same record
// differently and still agree on where its bytes lie and what they are.
bool same_records(const ManifestPicture& a, const ManifestPicture& b) {
  return a.unit == b.unit && a.item == b.item && a.offset == b.offset && a.length == b.length &&
         a.crc32 == b.crc32;
}

// The edit distance of two names, letter case ignored: the fewest bytes put in, taken out or
// changed that turn one into the other.
std::size_t distance(std::string_view a, std::string_view b) {
  // One row of the edit table is kept and overwritten for each byte of `a`. For "A1" against "A12"
  // it starts as 0 1 2 3, becomes 1 0 1 2 after "A" and 2 1 0 1 after "1", and the last cell gives
  // the distance 1.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The old value must be saved before the cell is overwritten: it is the diagonal neighbour
      // of the next column.
      const std::size_t above = row[j];
      const bool same = to_upper_ascii(a[i - 1]) == to_upper_ascii(b[j - 1]);
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// A picture of the manifest, as the name of its file in its archive's folder.
struct Named {
  std::size_t archive = 0;
  std::size_t picture = 0;
  std::string base;  // the file's name without its extension
};

// One archive folder ("TELOPCG"): the pictures whose files it holds, by their names' bases in
// upper case, in the manifest's order.
struct ArchiveFolder {
  std::string folder;
  std::multimap<std::string, Named> pictures;
  std::vector<Named> in_order;
};

// Groups the pictures that have files by archive folder; archives that name the same folder share
// one entry, so it is listed once. Pictures whose file lies outside that folder, in a subfolder of
// it, or without a .png or .bmp name go to `elsewhere`, to be looked up by their exact path.
std::vector<ArchiveFolder> archive_folders(const Manifest& manifest,
                                           std::vector<Named>& elsewhere) {
  std::vector<ArchiveFolder> folders;
  for (std::size_t a = 0; a < manifest.archives.size(); ++a) {
    const ManifestArchive& archive = manifest.archives[a];
    auto at = std::find_if(folders.begin(), folders.end(),
                           [&](const ArchiveFolder& f) { return f.folder == archive.folder; });
    // The insertion may move the vector's elements, so `at` has to take the iterator it returns.
    // An entry is made even for an archive without written pictures, so that stray files in its
    // folder are still reported.
    if (at == folders.end()) at = folders.insert(folders.end(), {archive.folder, {}, {}});
    const std::string prefix = archive.folder + "/";
    for (std::size_t p = 0; p < archive.pictures.size(); ++p) {
      const ManifestPicture& picture = archive.pictures[p];
      if (!has_file(picture)) continue;
      const std::string& file = *picture.file;
      // The view is taken before substr so that it points into the manifest's own string; substr
      // on the string itself would give a temporary that is gone after this statement.
      const std::string_view name =
          file.starts_with(prefix) ? std::string_view(file).substr(prefix.size()) : "";
      const std::string_view base = picture_base(name);
      if (base.empty() || name.find('/') != std::string_view::npos) {
        elsewhere.push_back({a, p, {}});
        continue;
      }
      const Named named{a, p, std::string(base)};
      at->pictures.emplace(ascii_upper(base), named);
      at->in_order.push_back(named);
    }
  }
  return folders;
}

// The picture nearest in name to `base` of those in the folder, or empty.
std::string nearest_picture(const Manifest& manifest, const ArchiveFolder& folder,
                            std::string_view base) {
  const Named* best = nullptr;
  std::size_t best_distance = 0;
  for (const Named& named : folder.in_order) {
    const std::size_t d = distance(base, named.base);
    // Strictly less, so among equally near names the first in the manifest's order wins.
    if (best == nullptr || d < best_distance) {
      best = &named;
      best_distance = d;
    }
  }
  if (best == nullptr) return {};
  const ManifestArchive& archive = manifest.archives[best->archive];
  return archive.folder + "/" + archive.pictures[best->picture].stem;
}

// Orders by folder of edits, then by archive index. The sort is stable, so files of one folder and
// archive keep the order in which they were found.
void sort_found(std::vector<FoundFile>& files) {
  std::stable_sort(files.begin(), files.end(), [](const FoundFile& a, const FoundFile& b) {
    return a.folder != b.folder ? a.folder < b.folder : a.archive < b.archive;
  });
}

Result<ReadPicture> read_picture_file(const std::string& path) {
  FileStamp stamp;
  std::string reason;
  if (!file_stamp_of(path, stamp, reason)) {
    return Error{ErrorCode::CannotRead, path, {.reason = reason}};
  }
  // The size is checked before the read, so an oversized file is refused without being loaded into
  // memory.
  if (stamp.size > MAX_PICTURE_FILE_SIZE) return Error{ErrorCode::PictureFileTooLarge, path};
  std::vector<std::uint8_t> bytes;
  if (!read_whole_file(path, bytes, reason)) {
    return Error{ErrorCode::CannotRead, path, {.reason = reason}};
  }
  Result<ReadPicture> read = read_picture(bytes.data(), bytes.size());
  // read_picture is given only bytes and can't know the path, so it is filled in here.
  if (!read) read.error().subject = path;
  return read;
}

}  // namespace

bool same_archive(const ManifestArchive& a, const ManifestArchive& b) {
  if (a.name != b.name || a.size != b.size || a.crc32 != b.crc32 ||
      a.pictures.size() != b.pictures.size()) {
    return false;
  }
  // Pictures are compared position by position, so the same records in another order make a
  // different archive. found_state and files_of depend on this when they use one archive's picture
  // index in another.
  for (std::size_t i = 0; i < a.pictures.size(); ++i) {
    if (!same_records(a.pictures[i], b.pictures[i])) return false;
  }
  return true;
}

// `archive` must be a valid index. It is put first without being compared, and the loop passes
// over it so that it isn't listed twice.
std::vector<std::size_t> same_archives(const Manifest& manifest, std::size_t archive) {
  std::vector<std::size_t> same{archive};
  for (std::size_t a = 0; a < manifest.archives.size(); ++a) {
    if (a != archive && same_archive(manifest.archives[a], manifest.archives[archive])) {
      same.push_back(a);
    }
  }
  return same;
}

Result<EditFolders> open_edit_folders(std::span<const std::string> paths) {
  EditFolders result;
  for (std::size_t k = 0; k < paths.size(); ++k) {
    EditFolder& folder = result.folders.emplace_back();
    folder.path = paths[k];
    folder.manifest_path = join_path(paths[k], MANIFEST_FILE_NAME);
    // A later folder mistyped would give no edits, and they would vanish without a word.
    if (k > 0 && !is_directory(paths[k])) return Error{ErrorCode::EditFolderMissing, paths[k]};
    // Only later folders may lack a manifest; for the first one load_manifest is called regardless
    // and its failure ends the run of the loop.
    if (k > 0 && !entry_exists(folder.manifest_path)) {
      // Only edits: compared with the first manifest's records, and every file read.
      folder.records.assign(result.manifest.archives.size(), NO_RECORD);
      continue;
    }
    Manifest read;
    if (Result<void> loaded = load_manifest(folder.manifest_path, read); !loaded) {
      return std::move(loaded.error());
    }
    folder.trusted_before_ns = trusted_before_of(folder.manifest_path);
    if (k == 0) {
      // The first manifest is moved into the result, `own` stays empty, and each archive maps to
      // itself. Later folders are measured against it, so it has to be loaded first.
      result.manifest = std::move(read);
      for (std::size_t a = 0; a < result.manifest.archives.size(); ++a) {
        folder.records.push_back(a);
      }
      continue;
    }
    const std::vector<ManifestArchive>& first = result.manifest.archives;
    // Each archive of the later manifest must be in the first, but not the reverse: a member may
    // have extracted fewer archives, and those missing get NO_RECORD below.
    for (const ManifestArchive& theirs : read.archives) {
      if (std::none_of(first.begin(), first.end(),
                       [&](const ManifestArchive& a) { return same_archive(a, theirs); })) {
        return Error{ErrorCode::ManifestOtherDisc,
                     folder.manifest_path,
                     {.name = theirs.name, .other = result.folders.front().manifest_path}};
      }
    }
    for (const ManifestArchive& archive : first) {
      // The first match is taken. If the first manifest holds an archive twice and this one holds
      // it once, at index 0, both entries map to 0.
      const auto at = std::find_if(read.archives.begin(), read.archives.end(),
                                   [&](const ManifestArchive& a) { return same_archive(a, archive); });
      folder.records.push_back(at == read.archives.end()
                                   ? NO_RECORD
                                   : static_cast<std::size_t>(at - read.archives.begin()));
    }
    folder.own = std::move(read);
  }
  return result;
}

EditFiles find_edit_files(const EditFolders& folders) {
  const Manifest& manifest = folders.manifest;
  EditFiles result;
  // The result is given the manifest's shape beforehand, so that any archive and picture index can
  // be used directly and a picture without files has an empty list.
  result.found.resize(manifest.archives.size());
  for (std::size_t a = 0; a < manifest.archives.size(); ++a) {
    result.found[a].resize(manifest.archives[a].pictures.size());
  }
  std::vector<Named> elsewhere;
  const std::vector<ArchiveFolder> archive_list = archive_folders(manifest, elsewhere);

  for (std::size_t k = 0; k < folders.folders.size(); ++k) {
    const std::string& root = folders.folders[k].path;
    for (const ArchiveFolder& folder : archive_list) {
      const std::string folder_path = picture_file_path(root, folder.folder);
      for (const std::string& name : list_directory(folder_path)) {
        const std::string_view base = picture_base(name);
        if (base.empty()) continue;  // of another kind, or no file's name at all
        const std::string file = folder.folder + "/" + name;
        const std::string path = join_path(folder_path, name);
        const auto [first, last] = folder.pictures.equal_range(ascii_upper(base));
        if (first == last) {
          // A folder under a picture's name is no file someone saved; one under a picture's
          // own name is found, for the reader to refuse.
          if (is_file(path)) {
            // Past MAX_NEAREST entries, counted over all the folders together, a file is still
            // reported but with an empty nearest name.
            result.unknown.push_back(
                {k, file, path,
                 result.unknown.size() < MAX_NEAREST ? nearest_picture(manifest, folder, base)
                                                     : std::string()});
          }
          continue;
        }
        // The multimap keeps equal keys in insertion order, so if several pictures share a base,
        // the earliest in the manifest gets the file.
        const Named& named = first->second;
        result.found[named.archive][named.picture].push_back(
            {k, named.archive, named.picture, file, path});
      }
    }
    // These are tried only under the path as the manifest spells it, without the search for other
    // letter cases or the other extension.
    for (const Named& named : elsewhere) {
      const std::string& file = *manifest.archives[named.archive].pictures[named.picture].file;
      const std::string path = picture_file_path(root, file);
      if (entry_exists(path)) {
        result.found[named.archive][named.picture].push_back(
            {k, named.archive, named.picture, file, path});
      }
    }
  }
  return result;
}

std::vector<FoundFile> files_of(const EditFiles& files, std::span<const std::size_t> archives,
                                std::size_t picture) {
  std::vector<FoundFile> result;
  for (const std::size_t a : archives) {
    // An index out of range adds no files instead of failing.
    if (a >= files.found.size() || picture >= files.found[a].size()) continue;
    const std::vector<FoundFile>& found = files.found[a][picture];
    result.insert(result.end(), found.begin(), found.end());
  }
  // The files were gathered archive by archive. With archives 0 and 1 and an edit of each in
  // folders 0 and 1, the order (folder, archive) changes from 0,0 1,0 0,1 1,1 to 0,0 0,1 1,0 1,1.
  sort_found(result);
  return result;
}

Result<FileState> found_state(const EditFolders& folders, const FoundFile& file) {
  const EditFolder& folder = folders.folders[file.folder];
  const std::size_t own_archive = folder.records[file.archive];
  const bool own_record = own_archive != NO_RECORD;
  // `own` is empty for the first folder, whose records index the first manifest itself, and for a
  // folder without a manifest, whose records are all NO_RECORD.
  const Manifest& own = folder.own ? *folder.own : folders.manifest;
  // A copy, because the time may be cleared below and the manifest must stay as it was read.
  ManifestPicture record =
      own_record ? own.archives[own_archive].pictures[file.picture]
                 : folders.manifest.archives[file.archive].pictures[file.picture];
  // A file saved as "TELOP002.bmp" beside a recorded "TELOP002.png" loses the recorded time, so a
  // matching time can't vouch for it; the recorded size and CRC-32 remain for the comparison.
  if (!own_record || record.file != file.file) record.file_time_ns.reset();
  return check_picture_file(record, file.path, own_record ? folder.trusted_before_ns : 0);
}

Result<bool> same_picture_files(const std::string& a, const std::string& b) {
  Result<ReadPicture> first = read_picture_file(a);
  if (!first) return std::move(first.error());
  Result<ReadPicture> second = read_picture_file(b);
  if (!second) return std::move(second.error());
  // Equal buffer sizes are required as well as equal dimensions, since the loop indexes both
  // buffers by the length of the first.
  if (first->width != second->width || first->height != second->height ||
      first->rgba.size() != second->rgba.size()) {
    return false;
  }
  for (std::size_t i = 0; i < first->rgba.size(); ++i) {
    // Four bytes make a pixel with alpha last, so bytes 3, 7, 11 and so on must match exactly,
    // while the colour bytes are compared after reduction to 5 bits.
    const bool alpha = i % 4 == 3;
    const std::uint32_t x = first->rgba[i];
    const std::uint32_t y = second->rgba[i];
    if (alpha ? x != y : channel_to_5bit(x) != channel_to_5bit(y)) return false;
  }
  return true;
}
