#include "commands/pack/pack_inputs.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include "base/file_source.h"
#include "base/memory_source.h"
#include "commands/pack/pack_files.h"
#include "manifest/describe.h"
#include "manifest/manifest_file.h"
#include "manifest/picture_files.h"
#include "pack/parallel.h"
#include "pack/reencode.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/text_output.h"
#include "sources/sources.h"
#include "texts/command_texts.h"
#include "walkers/sscg_name.h"

namespace {

// pack keeps 1ST.BIN in memory, to write it again with the moved sector-table entries. Its
// tables end at byte 212,992; a file many times that size is no 1ST.BIN, and is refused before
// anything of it is read or allocated.
constexpr std::int64_t MAX_FIRST_BIN_SIZE = std::int64_t{16} << 20;

// Why a path of the manifest ("BGCG/BGCG000.png") would lead elsewhere than into PICTURES, or
// None. The same on every system, so that a manifest is taken or refused alike everywhere:
// extract never writes any of these.
PathFault path_not_inside(std::string_view path) {
  if (path.empty()) return PathFault::Empty;
  if (path.front() == '/' || path.front() == '\\') return PathFault::Absolute;  // also \\server
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    return PathFault::Drive;  // C:/x, and C:x, which is relative to that drive's folder
  }
  if (path.find_first_of("\\:") != std::string_view::npos) return PathFault::Windows;
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string_view part = path.substr(at, end - at);
    if (part == "..") return PathFault::GoesUp;
    if (is_device_name(part.substr(0, part.find('.')))) return PathFault::Device;
    at = end + 1;
  }
  return PathFault::None;
}

// Every folder and file the manifest names must be a path inside PICTURES.
Result<void> check_manifest_paths(const PackRequest& request, const Manifest& manifest,
                                  const std::string& manifest_path) {
  const auto outside = [&](ErrorCode code, const std::string& path, PathFault fault) {
    return Error{
        code, manifest_path, {.other = request.pictures, .value = path, .path_fault = fault}};
  };
  for (const ManifestArchive& a : manifest.archives) {
    if (const PathFault why = path_not_inside(a.folder); why != PathFault::None) {
      return outside(ErrorCode::ManifestFolderOutside, a.folder, why);
    }
    for (const ManifestPicture& m : a.pictures) {
      if (!m.file) continue;
      if (const PathFault why = path_not_inside(*m.file); why != PathFault::None) {
        return outside(ErrorCode::ManifestFileOutside, *m.file, why);
      }
    }
  }
  return {};
}

// An existing `path` must stay inside PICTURES (`inside`, resolved) once its links are followed.
Result<void> check_stays_inside(const std::string& path, const std::string& inside,
                                const std::string& pictures) {
  const std::string resolved = resolved_path(path);
  if (resolved.empty() || path_is_within(inside, resolved)) return {};
  return Error{ErrorCode::LinkLeadsOutside, path, {.name = resolved, .other = pictures}};
}

// Reads a regular file of at most `limit` bytes; the size is asked first, so that a larger
// file is refused (with `too_large`) without a byte read or allocated.
Result<void> read_file_up_to(const std::string& path, std::int64_t limit, ErrorCode too_large,
                             std::vector<std::uint8_t>& bytes) {
  InputFile file;
  InputFileError error;
  if (!open_input_file(path, file, &error)) {
    return Error{ErrorCode::CannotRead, path, {.reason = error.reason}};
  }
  struct Closer {
    InputFile& file;
    ~Closer() { close_input_file(file); }
  } closer{file};
  if (file.size > limit) return Error{too_large, path, {.bytes = file.size, .limit = limit}};
  bytes.resize(static_cast<std::size_t>(file.size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const std::size_t n = read_input_file_at(file, static_cast<std::int64_t>(got),
                                             bytes.data() + got, bytes.size() - got);
    if (n == 0) return Error{ErrorCode::FileReadFailed, path};
    got += n;
  }
  return {};
}

// The file of a picture must be a regular file inside its folder of edits (`pictures`, whose
// resolved path is `inside`), links followed.
Result<void> check_picture_file_kind(const std::string& pictures, const std::string& inside,
                                     const std::string& path) {
  switch (path_kind(path)) {
    case PathKind::Missing:  // gone since it was found: opening it says so
      if (is_link(path)) return Error{ErrorCode::PictureLinkToNothing, path};
      break;
    case PathKind::Folder:
      return Error{ErrorCode::PictureIsFolder, path};
    case PathKind::Other:
      return Error{ErrorCode::PictureNotRegular, path};
    case PathKind::File:
      break;
  }
  return check_stays_inside(path, inside, pictures);
}

// ... and no larger than a picture can be.
Result<void> read_picture_file(const std::string& pictures, const std::string& inside,
                               const std::string& path, std::vector<std::uint8_t>& bytes) {
  if (Result<void> kind = check_picture_file_kind(pictures, inside, path); !kind) return kind;
  return read_file_up_to(path, MAX_PICTURE_FILE_SIZE, ErrorCode::PictureFileOverLimit, bytes);
}

// The walk of the archive must find the pictures the manifest lists, where it lists them.
bool walk_matches(const WalkedArchive& walked, const ManifestArchive& manifest) {
  if (walked.pictures.size() != manifest.pictures.size()) return false;
  for (std::size_t i = 0; i < walked.pictures.size(); ++i) {
    const WalkedPicture& w = walked.pictures[i];
    const ManifestPicture& m = manifest.pictures[i];
    if (w.unit != m.unit || w.item != m.item.value_or(-1) || w.offset != m.offset ||
        static_cast<std::int64_t>(w.size) != m.length) {
      return false;
    }
  }
  return true;
}

// The archive of DISC is not the one the pictures were extracted from. When the manifest took it
// from another disc folder or image (most often: DISC is the image an earlier pack wrote), that
// is the one to name.
Error other_archive(const PackRequest& request, const std::string& manifest_path,
                    const ArchiveWork& w) {
  const ManifestSource* source = w.origin;
  if (source != nullptr && (source->kind == "folder" || source->kind == "image") &&
      source->path != request.disc && !same_file(source->path, request.disc)) {
    return Error{
        ErrorCode::OtherDisc, request.disc, {.name = source->path, .other = request.pictures}};
  }
  return Error{ErrorCode::OtherArchive, w.path, {.other = manifest_path}};
}

// A picture of the archive whose files were found, and those files.
struct Present {
  std::size_t picture = 0;
  std::vector<FoundFile> files;
};

// The pictures of the archive `w` whose files are there (a picture whose file is missing
// everywhere is unchanged), in every folder of edits and in the folder of each entry of the
// same archive from another source: anything that stands under a picture's name, so that a
// folder, a FIFO or a link to nothing is told, not taken for a missing file. A picture of no
// rows (written only as a bitmap) has nothing to edit.
std::vector<Present> present_pictures(const EditFolders& folders, const EditFiles& files,
                                      const ArchiveWork& w) {
  const Manifest& manifest = folders.manifest;
  const auto entry = static_cast<std::size_t>(w.manifest - manifest.archives.data());
  const std::vector<std::size_t> same = same_archives(manifest, entry);
  std::vector<Present> present;
  for (std::size_t i = 0; i < w.manifest->pictures.size(); ++i) {
    const ManifestPicture& m = w.manifest->pictures[i];
    if (m.status != "written" || !m.file || m.height == 0) continue;
    std::vector<FoundFile> found = files_of(files, same, i);
    if (!found.empty()) present.push_back({i, std::move(found)});
  }
  return present;
}

// Reads the file and has the pack layer examine it into `examined`; fails when the file can't
// be read as a picture.
Result<void> examine_file(const PackRequest& request, const std::vector<std::string>& insides,
                          const EditFolders& folders, const FoundFile& file,
                          const ArchiveWork& work, std::size_t picture, DecodeSpace& space,
                          Result<ExaminedEdit>& examined) {
  const PackOptions options{.allow_resize = request.allow_resize,
                            .reduce_colours = request.reduce_colours,
                            .dither = request.dither,
                            .flatten = request.flatten,
                            .jobs = request.jobs};
  std::vector<std::uint8_t> bytes;
  if (Result<void> read = read_picture_file(folders.folders[file.folder].path,
                                            insides[file.folder], file.path, bytes);
      !read) {
    return read;
  }
  Result<ReadPicture> read = read_picture(bytes.data(), bytes.size());
  if (!read) {
    read.error().subject = file.path;
    return std::move(read.error());
  }
  const ReadPicture& pixels = *read;
  const PictureEdit edit{picture,
                         work.manifest->folder + "/" + work.manifest->pictures[picture].stem,
                         file.path,
                         {pixels.width, pixels.height, pixels.rgba}};
  examined = examine_edit(edit, work.source, work.walked, options, space.state);
  return {};
}

// The edit of a picture from its files, into `examined`: those that hold the bytes extract
// wrote are passed over when there are others (one of them is still examined when all do, so
// that every present picture's record is checked against the disc); of the rest, every one
// that changed the picture must change it alike, or it fails with EditsDiffer.
Result<void> examine_present(const PackRequest& request, const std::vector<std::string>& insides,
                             const EditFolders& folders, const Present& present,
                             const ArchiveWork& work, DecodeSpace& space,
                             Result<ExaminedEdit>& examined) {
  std::vector<const FoundFile*> wanted;
  for (const FoundFile& file : present.files) {
    if (present.files.size() > 1) {
      const std::string& pictures = folders.folders[file.folder].path;
      if (Result<void> kind = check_picture_file_kind(pictures, insides[file.folder], file.path);
          !kind) {
        return kind;
      }
      Result<FileState> state = found_state(folders, file);
      if (!state) return std::move(state.error());
      if (*state == FileState::Unchanged) continue;
    }
    wanted.push_back(&file);
  }
  if (wanted.empty()) wanted.push_back(&present.files.front());
  const FoundFile* first_changed = nullptr;
  for (const FoundFile* file : wanted) {
    Result<ExaminedEdit> edit = Error{ErrorCode::NotVerified};
    if (Result<void> read =
            examine_file(request, insides, folders, *file, work, present.picture, space, edit);
        !read) {
      return read;
    }
    if (!edit) {
      // What a file breaks is the picture's, reported in the pack layer's order.
      examined = std::move(edit);
      return {};
    }
    if (!edit->changed) {
      if (first_changed == nullptr) examined = std::move(edit);
      continue;
    }
    if (first_changed == nullptr) {
      first_changed = file;
      examined = std::move(edit);
    } else if (!(examined->picture.edited == edit->picture.edited)) {
      return Error{ErrorCode::EditsDiffer,
                   work.manifest->folder + "/" + work.manifest->pictures[present.picture].stem,
                   {.name = first_changed->path, .other = file->path}};
    }
  }
  return {};
}

// Examines every present picture, each on one of the jobs, so that only what changed is kept
// (never the pixels of a whole archive). Each record must still be the one the file was
// extracted from: when one is not, or can't be read, that stops the run. What keeps a picture
// from being packed (its files, or what they show) is its entry of `examined`.
Result<void> examine_pictures(const PackRequest& request, const std::string& manifest_path,
                              const std::vector<std::string>& insides, const EditFolders& folders,
                              const std::vector<Present>& present, const ArchiveWork& work,
                              std::vector<Result<ExaminedEdit>>& examined) {
  const std::size_t jobs = std::max<std::size_t>(1, std::min(request.jobs, present.size()));
  std::vector<std::unique_ptr<DecodeSpace>> spaces(jobs);
  std::vector<std::optional<Error>> stops(present.size());
  examined.assign(present.size(), {});
  for_each_index(present.size(), jobs, [&](std::size_t k, std::size_t worker) {
    const std::size_t picture = present[k].picture;
    const ManifestPicture& m = work.manifest->pictures[picture];
    std::vector<std::uint8_t> record;
    if (!read_record(work.source, work.walked.pictures[picture], record)) {
      stops[k] =
          Error{work.image_file != nullptr ? ErrorCode::ImageReadFailed : ErrorCode::FileReadFailed,
                work.path};
      return;
    }
    if (crc32_of(record.data(), record.size()) != m.crc32) {
      stops[k] = other_archive(request, manifest_path, work);
      return;
    }
    if (!spaces[worker]) spaces[worker] = std::make_unique<DecodeSpace>();
    if (Result<void> done = examine_present(request, insides, folders, present[k], work,
                                            *spaces[worker], examined[k]);
        !done) {
      examined[k] = std::move(done.error());
    }
  });
  for (std::optional<Error>& stop : stops) {
    if (stop) return std::move(*stop);
  }
  return {};
}

// The pictures that can't be packed, into `problems`; false when there was one.
bool all_examined(std::vector<Result<ExaminedEdit>>& examined, PackProblems& problems) {
  bool all = true;
  for (Result<ExaminedEdit>& e : examined) {
    if (e) continue;
    problems.errors.push_back(std::move(e.error()));
    ++problems.pictures;
    all = false;
  }
  return all;
}

// The resolved path of each folder of edits: every file read must lie inside its folder.
std::vector<std::string> resolved_folders(const EditFolders& folders) {
  std::vector<std::string> insides;
  for (const EditFolder& folder : folders.folders) insides.push_back(resolved_path(folder.path));
  return insides;
}

}  // namespace

Result<void> read_edit_folders(const PackRequest& request, EditFolders& folders) {
  std::vector<std::string> paths{request.pictures};
  paths.insert(paths.end(), request.later.begin(), request.later.end());
  Result<EditFolders> opened = open_edit_folders(paths);
  if (!opened) return std::move(opened.error());
  folders = std::move(*opened);
  if (folders.manifest.options.half_width) {
    return Error{ErrorCode::HalfWidthExtract, request.pictures};
  }
  for (const EditFolder& folder : folders.folders) {
    if (folder.own && folder.own->options.half_width) {
      return Error{ErrorCode::HalfWidthExtract, folder.path};
    }
  }
  return {};
}

Result<void> find_edits(const PackRequest& request, const EditFolders& folders, EditFiles& files,
                        PackProblems& problems) {
  const std::vector<std::string> insides = resolved_folders(folders);
  for (std::size_t k = 0; k < folders.folders.size(); ++k) {
    for (const ManifestArchive& a : folders.manifest.archives) {
      const std::string folder = picture_file_path(folders.folders[k].path, a.folder);
      if (path_kind(folder) == PathKind::Missing) continue;
      if (Result<void> stays = check_stays_inside(folder, insides[k], folders.folders[k].path);
          !stays) {
        return stays;
      }
    }
  }
  files = find_edit_files(folders);
  for (const UnknownFile& u : files.unknown) {
    if (request.ignore_unknown) {
      write_text(TextStream::Error, pack_unknown_file(u.path, u.nearest, true));
      continue;
    }
    problems.errors.push_back({ErrorCode::UnknownPictureFile, u.path, {.name = u.nearest}});
    ++problems.files;
  }
  return {};
}

// DISC's 1ST.BIN: in the folder, or in the image beside the archives.
Result<void> read_first_bin(const PackRequest& request, DiscWork& disc) {
  if (disc.image != nullptr) {
    disc.index_file = find_disc_file(*disc.image, INDEX_FILE_NAME);
    if (disc.index_file == nullptr) return {};
    if (disc.index_file->size > MAX_FIRST_BIN_SIZE) {
      return Error{ErrorCode::IndexFileOverLimit,
                   disc.index_path,
                   {.bytes = disc.index_file->size, .limit = MAX_FIRST_BIN_SIZE}};
    }
    if (!read_whole_source(disc_file_source(*disc.image, *disc.index_file), disc.first_bin)) {
      return Error{ErrorCode::ImageReadFailed, disc.index_path};
    }
    return {};
  }
  const std::string folder = join_path(request.disc, "");
  if (const std::string path = find_in_directory(folder, INDEX_FILE_NAME); is_file(path)) {
    disc.index_path = path;
    return read_file_up_to(path, MAX_FIRST_BIN_SIZE, ErrorCode::IndexFileOverLimit, disc.first_bin);
  }
  return {};
}

void InputFileCloser::operator()(InputFile* file) const {
  close_input_file(*file);
  delete file;
}

Result<void> open_archive(const DiscWork& disc, ArchiveWork& w) {
  if (w.image_file != nullptr) {
    w.source = disc_file_source(*disc.image, *w.image_file);
    return {};
  }
  w.file.reset(new InputFile);
  InputFileError error;
  if (!open_input_file(w.path, *w.file, &error)) {
    return Error{ErrorCode::CannotRead, w.path, {.reason = error.reason}};
  }
  w.source = file_source(*w.file);
  return {};
}

Result<void> read_disc(const PackRequest& request, DiscWork& disc) {
  ResolvedSources resolved;
  if (Result<void> found = resolve_sources({request.disc}, ALL_CATEGORIES, resolved); !found) {
    return found;
  }
  // The image stays open in `disc` for as long as its files are read.
  if (!resolved.images.empty()) disc.image = std::move(resolved.images.front());
  for (const SourceArchive& a : resolved.archives) {
    if (disc.image != nullptr && disc.index_path.empty()) disc.index_path = a.index_path;
  }
  if (Result<void> read = read_first_bin(request, disc); !read) return read;
  const std::span<const std::uint8_t> view(disc.first_bin);
  (void)load_index_block(memory_source(view), disc.index);

  for (const SourceArchive& a : resolved.archives) {
    ArchiveWork& w = disc.archives.emplace_back();
    w.row = a.row;
    w.path = a.archive_path;
    w.image_file = a.image_file;
  }
  return {};
}

Result<void> match_manifest(const PackRequest& request, const Manifest& manifest,
                            const std::string& manifest_path, DiscWork& disc) {
  if (Result<void> inside = check_manifest_paths(request, manifest, manifest_path); !inside) {
    return inside;
  }
  for (ArchiveWork& w : disc.archives) {
    std::string reason;
    const std::int64_t size =
        w.image_file != nullptr ? w.image_file->size : file_size_of(w.path, reason);
    if (size < 0) return Error{ErrorCode::CannotRead, w.path, {.reason = reason}};
    // An extract of several sources may list an archive more than once: the one of this size.
    for (const ManifestArchive& m : manifest.archives) {
      if (m.name != w.row->base_name) continue;
      if (w.manifest == nullptr || (w.manifest->size != size && m.size == size)) w.manifest = &m;
    }
    if (w.manifest != nullptr && w.manifest->source >= 0 &&
        std::cmp_less(w.manifest->source, manifest.sources.size())) {
      w.origin = &manifest.sources[static_cast<std::size_t>(w.manifest->source)];
    }
  }
  for (const ManifestArchive& m : manifest.archives) {
    bool found = false;
    for (const ArchiveWork& w : disc.archives) found = found || w.row->base_name == m.name;
    if (!found) {
      return Error{
          ErrorCode::ArchiveMissing, request.disc, {.name = m.name, .other = manifest_path}};
    }
  }
  return {};
}

// One archive of the manifest: is it the one extracted, which of its pictures changed, and the
// archive rebuilt with them.
Result<void> pack_one(const PackRequest& request, const EditFolders& folders,
                      const EditFiles& files, const DiscWork& disc, ArchiveWork& w,
                      PackProblems& problems) {
  const ManifestArchive& m = *w.manifest;
  const std::string& manifest_path = folders.folders.front().manifest_path;
  const std::vector<Present> present = present_pictures(folders, files, w);
  if (present.empty()) return {};  // nothing can have changed: the archive is copied
  if (Result<void> opened = open_archive(disc, w); !opened) return opened;
  if (w.source.size != m.size) return other_archive(request, manifest_path, w);
  w.walked = walk_source(*w.row, disc.index, w.source);
  if (!walk_matches(w.walked, m)) return other_archive(request, manifest_path, w);
  std::vector<Result<ExaminedEdit>> examined;
  if (Result<void> done = examine_pictures(request, manifest_path, resolved_folders(folders),
                                           folders, present, w, examined);
      !done) {
    return done;
  }
  // A record the archive can't be read for stops the run; what else examine_edit refuses is
  // about its picture.
  for (const Result<ExaminedEdit>& e : examined) {
    if (!e && e.error().code == ErrorCode::RecordNotRead) return e.error();
  }
  // The archive is rebuilt only with every edit at hand: a picture that can't be packed leaves
  // it as it is, and its limits unknown.
  if (!all_examined(examined, problems)) return {};
  Result<PackedArchive> packed =
      rebuild_with(*w.row, disc.index, w.source, w.walked, std::move(examined));
  if (!packed && packed.error().code == ErrorCode::RecordNotRead) return packed.error();
  if (!packed) {  // over a limit, or laid out in a way it can't be rebuilt
    problems.errors.push_back(std::move(packed.error()));
    ++problems.archives;
    return {};
  }
  w.packed = std::move(*packed);
  // Without a whole index block only SSCG can be rebuilt: the tables of the others are cut.
  if (!w.packed.changed.empty() && w.row->walker != WalkerKind::Directory &&
      disc.first_bin.size() < INDEX_BLOCK_OFFSET + INDEX_BLOCK_SIZE) {
    return Error{ErrorCode::IndexTooShort,
                 disc.index_path.empty() ? std::string(INDEX_FILE_NAME) : disc.index_path};
  }
  return {};
}
