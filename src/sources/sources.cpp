/*
 * Turns the typed sources into a list of archives and later opens them one at a time.
 * resolve_sources sorts a path into folder, image or archive file and hands it to the matching
 * resolver, which appends to the shared ResolvedSources; open_archive then works from one
 * SourceArchive, and close_archive ends it. The archives point into CATALOGUE and into the images
 * that ResolvedSources owns, so it must outlive their use. 1ST.BIN matters just for rows whose
 * walker isn't Directory, and its absence is reported when the archive is opened, not while
 * resolving.
 */
#include "sources/sources.h"

#include "base/file_source.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "walkers/sector_table_format.h"

namespace {

const CatalogueRow* row_named(std::string_view base_name) {
  // The base names in CATALOGUE are upper case, so raising the wanted name is enough: "bgcg" finds
  // BGCG.
  const std::string wanted = ascii_upper(base_name);
  for (const CatalogueRow& row : CATALOGUE) {
    if (row.base_name == wanted) return &row;
  }
  return nullptr;
}

std::size_t row_index(const CatalogueRow& row) {
  // `row` must be the element of CATALOGUE itself; the distance from a copy would mean nothing.
  return static_cast<std::size_t>(&row - CATALOGUE.data());
}

// The entry of `names` (in byte order) spelled `wanted`, or else the first that differs from it
// only in ASCII letter case, as find_in_directory chooses; empty when there is none.
std::string entry_named(const std::vector<std::string>& names, std::string_view wanted) {
  const std::string* first = nullptr;
  for (const std::string& name : names) {
    if (name == wanted) return name;
    // The search goes on after this, since an exact spelling may still follow.
    if (first == nullptr && equal_ignoring_ascii_case(name, wanted)) first = &name;
  }
  return first != nullptr ? *first : std::string();
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// `path` with a separator at its end, ready for find_in_directory.
std::string as_folder(const std::string& path) {
  // The empty path stays empty; a separator alone would name the root.
  if (path.empty()) return "";
  return is_separator(path.back()) ? path : path + native_separator();
}

Result<void> resolve_folder(const std::string& typed, std::int32_t source, const CategorySet& only,
                            ResolvedSources& resolved) {
  const std::string folder = as_folder(typed);
  const std::vector<std::string> names = list_directory(typed);
  // Without 1ST.BIN its path is still the one named in the message when it can't be opened.
  std::string index = entry_named(names, INDEX_FILE_NAME);
  index = folder + (index.empty() ? std::string(INDEX_FILE_NAME) : index);
  bool any = false;
  for (const CatalogueRow& row : CATALOGUE) {
    const std::string name =
        entry_named(names, std::string(row.base_name) + std::string(ARCHIVE_EXTENSION));
    if (name.empty()) continue;
    // Set before the filter: a folder whose archives are all outside `only` adds nothing and still
    // succeeds. The error below is for a folder without a single archive of the catalogue.
    any = true;
    if (!only[row_index(row)]) continue;
    resolved.archives.push_back({&row, source, SourceKind::Folder, folder + name,
                                 row.walker == WalkerKind::Directory ? std::string() : index});
  }
  if (!any) return Error{ErrorCode::NoArchiveInFolder, typed};
  return {};
}

// "<image>:<folder>/<name>", the way messages name a file inside a disc image.
std::string path_in_image(const DiscImage& image, const DiscFile& file) {
  // With the image "disc.cue" and the file 1ST.BIN, an empty folder gives "disc.cue:1ST.BIN" and
  // the folder "DATA" gives "disc.cue:DATA/1ST.BIN".
  const std::string& folder = image.folder;
  const bool root = folder.empty() || folder.back() == '/';
  return image.path + ":" + folder + (root ? "" : "/") + file.name;
}

Result<void> resolve_image(const std::string& typed, std::int32_t source, const CategorySet& only,
                           ResolvedSources& resolved) {
  // Held on the heap so that the image keeps its address when the pointer moves into `resolved`;
  // the archives below store that address.
  auto image = std::make_unique<DiscImage>();
  if (Result<void> opened = open_disc_image(typed, *image); !opened) return opened;
  const DiscFile* index = find_disc_file(*image, INDEX_FILE_NAME);
  bool any = false;
  for (const CatalogueRow& row : CATALOGUE) {
    const DiscFile* file =
        find_disc_file(*image, std::string(row.base_name) + std::string(ARCHIVE_EXTENSION));
    if (file == nullptr) continue;
    any = true;
    if (!only[row_index(row)]) continue;
    // A missing 1ST.BIN is let through here, as an empty path and a null file; open_archive turns
    // it into NoIndexBeside.
    const bool needs_index = row.walker != WalkerKind::Directory;
    SourceArchive archive{&row,
                          source,
                          SourceKind::Image,
                          path_in_image(*image, *file),
                          needs_index && index != nullptr ? path_in_image(*image, *index) : "",
                          image.get(),
                          file,
                          needs_index ? index : nullptr};
    resolved.archives.push_back(std::move(archive));
  }
  resolved.images.push_back(std::move(image));
  if (!any) return Error{ErrorCode::NoArchiveInFolder, typed};
  return {};
}

std::string_view file_name_of(std::string_view path) {
  std::size_t name_start = path.size();
  while (name_start > 0 && !is_separator(path[name_start - 1])) --name_start;
  return path.substr(name_start);
}

// The name counts up to its first dot, so "bgcg.old.bin" passes for BGCG; without a dot the whole
// name is compared.
bool names_an_archive(std::string_view path) {
  const std::string_view name = file_name_of(path);
  return row_named(name.substr(0, name.find('.'))) != nullptr;
}

Result<void> resolve_archive_file(const std::string& typed, std::int32_t source,
                                  const CategorySet& only, ResolvedSources& resolved) {
  // Finds where the name starts: in "disc/BGCG.BIN" that is 5, so the folder part "disc/" keeps
  // its separator for find_in_directory, and a bare file name leaves it empty.
  std::size_t name_start = typed.size();
  while (name_start > 0 && !is_separator(typed[name_start - 1])) --name_start;
  const std::string_view name = std::string_view(typed).substr(name_start);
  const CatalogueRow* row = row_named(name.substr(0, name.find('.')));
  if (row == nullptr) return Error{ErrorCode::NotAnArchive, typed};
  if (only[row_index(*row)]) {
    const bool needs_index = row->walker != WalkerKind::Directory;
    resolved.archives.push_back(
        {row, source, SourceKind::Archive, typed,
         needs_index ? find_in_directory(typed.substr(0, name_start), INDEX_FILE_NAME) : ""});
  }
  return {};
}

}  // namespace

bool parse_categories(std::string_view list, CategorySet& set, std::string& bad) {
  // Cleared first, so what the caller had in `set` is gone even when a name is unknown; the names
  // before the bad one then stay set.
  set = {};
  while (true) {
    const std::size_t comma = list.find(',');
    std::string_view name = list.substr(0, comma);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    const CatalogueRow* row = row_named(name);
    // An empty name, as "BGCG," leaves after its comma, is looked up like the others and fails
    // with an empty `bad`.
    if (row == nullptr) {
      bad = std::string(name);
      return false;
    }
    set[row_index(*row)] = true;
    if (comma == std::string_view::npos) return true;
    list.remove_prefix(comma + 1);
  }
}

std::vector<std::string> category_names(const CategorySet& set) {
  std::vector<std::string> names;
  // An empty list stands for every category. An empty set would give the same, but
  // parse_categories doesn't succeed without at least one category set.
  if (set == ALL_CATEGORIES) return names;
  for (std::size_t i = 0; i < CATALOGUE.size(); ++i) {
    if (set[i]) names.emplace_back(CATALOGUE[i].base_name);
  }
  return names;
}

Result<void> resolve_sources(const std::vector<std::string>& typed, const CategorySet& only,
                             ResolvedSources& resolved) {
  for (const std::string& path : typed) {
    // Taken before the push below, so it is the index this source is about to get.
    const auto source = static_cast<std::int32_t>(resolved.sources.size());
    Result<void> resolved_one;
    if (is_directory(path)) {
      resolved.sources.push_back({path, "folder"});
      resolved_one = resolve_folder(path, source, only, resolved);
    } else {
      // A file, or nothing: opening it says which, and why not.
      InputFile file;
      InputFileError reason;
      if (!open_input_file(path, file, &reason)) {
        return Error{ErrorCode::CannotRead, path, {.reason = reason.reason}};
      }
      // Opened just to learn the reason of a failure; what follows works from the path again.
      close_input_file(file);
      // An image is told by its bytes, never by its name; a file that is neither an image nor
      // named as an archive gets the image reader's reason, which says more than "not an
      // archive" of a damaged image.
      if (looks_like_disc_image(path) || !names_an_archive(path)) {
        resolved.sources.push_back({path, "image"});
        resolved_one = resolve_image(path, source, only, resolved);
      } else {
        resolved.sources.push_back({path, "archive"});
        resolved_one = resolve_archive_file(path, source, only, resolved);
      }
    }
    if (!resolved_one) return resolved_one;
  }
  return {};
}

std::optional<ManifestImageExtent> image_extent(const SourceArchive& archive) {
  // resolve_image sets image_file whenever it sets image, so one check covers both.
  if (archive.image == nullptr) return std::nullopt;
  const DiscImage& image = *archive.image;
  return ManifestImageExtent{image.path,
                             image.data_path,
                             image.track_number,
                             std::string(track_mode_name(image.track.mode)),
                             archive.image_file->extent_sector,
                             archive.image_file->size};
}

Result<void> open_archive(const SourceArchive& archive, OpenArchive& open) {
  open.index = std::make_unique<IndexBlock>();
  if (archive.image != nullptr) {
    if (archive.row->walker != WalkerKind::Directory) {
      if (archive.image_index == nullptr) {
        return Error{ErrorCode::NoIndexBeside, archive.archive_path};
      }
      const ByteSource index = disc_file_source(*archive.image, *archive.image_index);
      if (!index_covers_table(*archive.row, load_index_block(index, *open.index))) {
        return Error{ErrorCode::IndexTooShort, archive.index_path};
      }
    }
    // Read in place through the image, so `open.file` stays unopened on this way.
    open.bytes = disc_file_source(*archive.image, *archive.image_file);
    return {};
  }
  if (archive.row->walker != WalkerKind::Directory) {
    InputFile index_file;
    InputFileError error;
    if (!open_input_file(archive.index_path, index_file, &error)) {
      return Error{ErrorCode::CannotRead, archive.index_path, {.reason = error.reason}};
    }
    // The block is filled before the index file is closed, so the walk needs nothing more of that
    // file.
    const std::int32_t supplied = load_index_block(file_source(index_file), *open.index);
    close_input_file(index_file);
    // The walk reads the archive's sector table from the block, so all of it must be there.
    if (!index_covers_table(*archive.row, supplied)) {
      return Error{ErrorCode::IndexTooShort, archive.index_path};
    }
  }
  InputFileError error;
  if (!open_input_file(archive.archive_path, open.file, &error)) {
    return Error{ErrorCode::CannotRead, archive.archive_path, {.reason = error.reason}};
  }
  open.bytes = file_source(open.file);
  return {};
}

// `open.bytes` must not be read after this, as the file under it is closed. A disc image stays
// open, since other archives may share it.
void close_archive(OpenArchive& open) {
  close_input_file(open.file);
  open.index.reset();
}
