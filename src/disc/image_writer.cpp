#include "disc/image_writer.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>

#include "base/file_source.h"
#include "base/sector.h"
#include "disc/cue_rewrite.h"
#include "disc/cue_sheet.h"
#include "disc/raw_sector.h"
#include "platform/file_set.h"
#include "platform/files.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "platform/path_style.h"

namespace {

constexpr auto SECTOR_BYTES = static_cast<std::int64_t>(SECTOR_SIZE);
// Unchanged bytes are copied through a buffer of this size.
constexpr std::size_t COPY_BLOCK = std::size_t{1} << 20;
// A directory record's size field: bytes 10-17, little-endian then big-endian.
constexpr std::size_t RECORD_SIZE_FIELD = 10;

std::int64_t sectors_for(std::int64_t bytes) { return (bytes + SECTOR_BYTES - 1) / SECTOR_BYTES; }

// One replaced file: the sectors its new bytes fill, from its extent on.
struct FilePatch {
  std::int64_t first_sector = 0;
  std::int64_t sector_count = 0;
  const std::vector<std::uint8_t>* bytes = nullptr;
};

// A new size to put into the directory record at `offset` of a sector.
struct SizeEdit {
  std::size_t offset = 0;
  std::uint32_t size = 0;
};

struct Plan {
  std::vector<FilePatch> files;                              // by first sector
  std::map<std::int64_t, std::vector<SizeEdit>> size_edits;  // by directory sector
};

Result<void> make_plan(const DiscImage& image, const std::vector<FileReplacement>& replacements,
                       Plan& plan) {
  std::vector<bool> seen(image.files.size(), false);
  for (const FileReplacement& r : replacements) {
    const auto own = std::find_if(image.files.begin(), image.files.end(),
                                  [&](const DiscFile& f) { return &f == r.file; });
    if (own == image.files.end()) {
      return Error{ErrorCode::NotAnImageFile};
    }
    const auto index = static_cast<std::size_t>(own - image.files.begin());
    if (seen[index]) {
      return Error{ErrorCode::FileReplacedTwice, {}, {.name = own->name}};
    }
    seen[index] = true;
    const auto new_size = static_cast<std::int64_t>(r.bytes.size());
    if (Result<void> fits = check_fits_extent(*own, new_size); !fits) return fits;
    if (own->directory_record_offset + RECORD_SIZE_FIELD + 8 > SECTOR_BYTES) {
      return Error{ErrorCode::RecordCannotTakeSize, {}, {.name = own->name}};
    }
    plan.files.push_back({own->extent_sector, sectors_for(new_size), &r.bytes});
    if (new_size != own->size) {
      plan.size_edits[own->directory_record_sector].push_back(
          {own->directory_record_offset, static_cast<std::uint32_t>(new_size)});
    }
  }
  std::sort(plan.files.begin(), plan.files.end(),
            [](const FilePatch& a, const FilePatch& b) { return a.first_sector < b.first_sector; });
  return {};
}

}  // namespace

Result<void> check_fits_extent(const DiscFile& file, std::int64_t new_size) {
  const std::int64_t missing = sectors_for(new_size) - sectors_for(file.size);
  if (missing <= 0) return {};
  return Error{ErrorCode::FileOutgrewExtent, {}, {.sectors = missing, .name = file.name}};
}

namespace {

// How a message names an extent of the volume: a file of the folder holding 1ST.BIN by its
// bare name, as the replaced files are named, anything else by its path.
std::string extent_name(const DiscImage& image, const VolumeExtent& extent) {
  const std::string folder = image.folder == "/" ? "/" : image.folder + "/";
  const std::string_view path = extent.path;
  if (extent.kind == ExtentKind::File && path.starts_with(folder) &&
      path.find('/', folder.size()) == std::string_view::npos) {
    return extent.path.substr(folder.size());
  }
  return extent.path;
}

ErrorCode shares_sectors_code(ExtentKind kind) {
  switch (kind) {
    case ExtentKind::File:
      return ErrorCode::SharesSectorsWithFile;
    case ExtentKind::Folder:
      return ErrorCode::SharesSectorsWithFolder;
    case ExtentKind::Descriptors:
      return ErrorCode::SharesSectorsWithDescriptors;
    case ExtentKind::PathTable:
      break;
  }
  return ErrorCode::SharesSectorsWithPathTable;
}

// Refuses to write over sectors that any other part of the volume uses too: a replaced file
// whose extent is shared (a crafted or damaged directory record) would overwrite the other's
// bytes, or the other's edit would overwrite its own.
Result<void> check_files_apart(const DiscImage& image,
                               const std::vector<FileReplacement>& replacements,
                               const InputFile& source) {
  if (replacements.empty()) return {};
  const ByteSource bytes = file_source(source);
  const TrackReader reader{bytes, image.track};
  const ByteSource track = track_source(reader);
  std::vector<VolumeExtent> extents;
  if (Result<void> listed = list_volume_extents(track, extents); !listed) {
    ErrorDetail detail = std::move(listed.error().detail);
    detail.cause = listed.error().code;
    return Error{ErrorCode::VolumeUnlisted, {}, std::move(detail)};
  }
  for (const DiscFile& file : image.files) {
    if (std::none_of(replacements.begin(), replacements.end(),
                     [&](const FileReplacement& r) { return r.file == &file; })) {
      continue;
    }
    const std::int64_t end = file.extent_sector + sectors_for(file.size);
    for (const VolumeExtent& other : extents) {
      if (other.record_sector == file.directory_record_sector &&
          other.record_offset == file.directory_record_offset) {
        continue;  // its own record
      }
      const std::int64_t first = std::max(file.extent_sector, other.first_sector);
      const std::int64_t last = std::min(end, other.first_sector + other.sector_count) - 1;
      if (first <= last) {
        return Error{shares_sectors_code(other.kind),
                     {},
                     {.sector = first,
                      .last_sector = last,
                      .name = file.name,
                      .other = extent_name(image, other)}};
      }
    }
  }
  return {};
}

// The output, written through a buffer of COPY_BLOCK bytes.
struct BufferedOutput {
  OutputFile file;
  std::vector<std::uint8_t> buffer;
  std::size_t used = 0;
  bool ok = true;
  std::int64_t written = 0;      // bytes appended so far, flushed or not
  std::vector<ImageRun> layout;  // where they came from
};

// Notes that the next `size` bytes come from `source_byte` of the source (or NEW_BYTES).
void note_run(BufferedOutput& out, std::int64_t size, std::int64_t source_byte) {
  if (size <= 0) return;
  if (!out.layout.empty()) {
    ImageRun& last = out.layout.back();
    const bool both_new = last.source_byte == NEW_BYTES && source_byte == NEW_BYTES;
    const bool follows = last.source_byte != NEW_BYTES && source_byte == last.source_byte + last.size;
    if (both_new || follows) {
      last.size += size;
      out.written += size;
      return;
    }
  }
  out.layout.push_back({out.written, size, source_byte});
  out.written += size;
}

void flush(BufferedOutput& out) {
  if (out.ok && out.used > 0) out.ok = write_output_file(out.file, out.buffer.data(), out.used);
  out.used = 0;
}

void append(BufferedOutput& out, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    if (out.used == out.buffer.size()) flush(out);
    const std::size_t piece = std::min(size, out.buffer.size() - out.used);
    std::copy_n(bytes, piece, out.buffer.data() + out.used);
    out.used += piece;
    bytes += piece;
    size -= piece;
  }
}

// Copies bytes `from` to `to` of the source, reading straight into the output's buffer.
bool copy_range(const InputFile& source, std::int64_t from, std::int64_t to, BufferedOutput& out) {
  note_run(out, to - from, from);
  while (from < to && out.ok) {
    if (out.used == out.buffer.size()) flush(out);
    const std::size_t piece = static_cast<std::size_t>(
        std::min<std::int64_t>(to - from, static_cast<std::int64_t>(out.buffer.size() - out.used)));
    if (read_input_file_at(source, from, out.buffer.data() + out.used, piece) != piece) {
      return false;
    }
    out.used += piece;
    from += static_cast<std::int64_t>(piece);
  }
  return true;
}

void put_both_endian32(std::uint8_t* field, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    field[i] = static_cast<std::uint8_t>(value >> (8 * i));
    field[7 - i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// Rebuilds, in `sector` (the sector as the data file holds it), track sector `number`: the
// new bytes of the file patch that covers it, if any, then the size edits of its records,
// then, in a raw sector, its EDC and parity.
void rebuild_sector(const TrackLayout& track, std::int64_t number, const FilePatch* patch,
                    const std::vector<SizeEdit>* edits, std::span<std::uint8_t> sector) {
  std::uint8_t* user = sector.data() + track.user_data_offset;
  if (patch != nullptr) {
    const auto from = static_cast<std::size_t>((number - patch->first_sector) * SECTOR_BYTES);
    const std::size_t piece = std::min<std::size_t>(
        SECTOR_BYTES, patch->bytes->size() - std::min(from, patch->bytes->size()));
    std::copy_n(patch->bytes->data() + from, piece, user);
    std::fill(user + piece, user + SECTOR_BYTES, std::uint8_t{0});
  }
  if (edits != nullptr) {
    for (const SizeEdit& edit : *edits) {
      put_both_endian32(user + edit.offset + RECORD_SIZE_FIELD, edit.size);
    }
  }
  if (track.mode == TrackMode::Mode1Raw) {
    seal_mode1_sector(RawSector(sector.data(), RAW_SECTOR_SIZE));
  } else if (track.mode == TrackMode::Mode2Form1Raw) {
    seal_mode2_form1_sector(RawSector(sector.data(), RAW_SECTOR_SIZE));
  }
}

// Writes the whole data file into `out`: the unchanged stretches copied, the planned sectors
// rebuilt. False when the source can't be read.
bool write_data(const TrackLayout& track, const Plan& plan, const InputFile& source,
                BufferedOutput& out) {
  // The sectors to rebuild, in order: every file patch's, and every directory sector's.
  std::vector<std::int64_t> sectors;
  for (const FilePatch& p : plan.files) {
    for (std::int64_t s = 0; s < p.sector_count; ++s) sectors.push_back(p.first_sector + s);
  }
  for (const auto& [sector, edits] : plan.size_edits) sectors.push_back(sector);
  std::sort(sectors.begin(), sectors.end());
  sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());

  std::vector<std::uint8_t> sector(static_cast<std::size_t>(track.sector_size));
  std::int64_t done = 0;  // bytes of the data file written so far
  auto patch = plan.files.begin();
  for (const std::int64_t number : sectors) {
    const std::int64_t at = track.first_byte + number * track.sector_size;
    if (!copy_range(source, done, at, out)) return false;
    if (read_input_file_at(source, at, sector.data(), sector.size()) != sector.size()) {
      return false;
    }
    while (patch != plan.files.end() && patch->first_sector + patch->sector_count <= number) {
      ++patch;
    }
    const bool in_patch = patch != plan.files.end() && patch->first_sector <= number;
    const auto edits = plan.size_edits.find(number);
    rebuild_sector(track, number, in_patch ? &*patch : nullptr,
                   edits != plan.size_edits.end() ? &edits->second : nullptr, sector);
    note_run(out, static_cast<std::int64_t>(sector.size()), NEW_BYTES);
    append(out, sector.data(), sector.size());
    done = at + track.sector_size;
  }
  if (!copy_range(source, done, source.size, out)) return false;
  flush(out);
  return true;
}

// Paths are UTF-8 on every system; std::filesystem, here only for its lexical operations, takes
// and gives them as such only through its char8_t strings (a plain string means the ANSI code
// page on Windows).
std::filesystem::path utf8_path(const std::string& text) {
  return std::u8string(text.begin(), text.end());
}
std::string utf8_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

// The name a sheet at `sheet_path` gives the data file at `data_path`: its bare name when both
// lie in one folder, else a path relative to the sheet's folder where there is one.
std::string name_from_sheet(const std::string& sheet_path, const std::string& data_path) {
  namespace fs = std::filesystem;
  const fs::path sheet = utf8_path(sheet_path);
  const fs::path data = utf8_path(data_path);
  if (sheet.parent_path() == data.parent_path()) return utf8_text(data.filename());
  const fs::path sheet_folder = utf8_path(absolute_path(sheet_path)).parent_path();
  const fs::path data_absolute = utf8_path(absolute_path(data_path));
  const fs::path relative =
      data_absolute.lexically_normal().lexically_relative(sheet_folder.lexically_normal());
  return utf8_text(relative.empty() ? data_absolute : relative);
}

// The copy of the image's cue sheet for the new data file.
Result<void> new_cue_text(const DiscImage& image, const std::string& new_image_path,
                          const std::string& new_cue_path, std::string& text) {
  InputFile sheet;
  InputFileError why;
  if (!open_input_file(image.path, sheet, &why)) {
    return Error{ErrorCode::SourceUnreadable, {}, {.name = image.path, .reason = why.reason}};
  }
  std::string old(static_cast<std::size_t>(std::min<std::int64_t>(sheet.size, MAX_CUE_SHEET_SIZE)),
                  '\0');
  const std::size_t got =
      read_input_file_at(sheet, 0, reinterpret_cast<std::uint8_t*>(old.data()), old.size());
  close_input_file(sheet);
  CueDataTrack track;
  if (got != old.size() || !parse_cue_sheet(old, track)) {
    return Error{ErrorCode::SourceChanged, {}, {.name = image.path}};
  }
  // The other files the sheet names (audio tracks) stay where they are: named anew as the new
  // sheet reaches them, unless it lies in the old one's folder or the name is absolute.
  const bool same_folder =
      name_from_sheet(new_cue_path, image.path)
          .find_first_of(NATIVE_PATH_STYLE == PathStyle::Windows ? "/\\:" : "/") ==
      std::string::npos;
  const auto other_name = [&](std::string_view name) {
    if (same_folder || is_absolute_cue_name(name)) return std::string(name);
    return name_from_sheet(new_cue_path, cue_file_path(image.path, std::string(name)));
  };
  if (!rewrite_cue_file_names(old, track.file_name, name_from_sheet(new_cue_path, new_image_path),
                              other_name, text)) {
    return Error{ErrorCode::CueNamesNoDataFile, {}, {.name = track.file_name}};
  }
  return {};
}

Result<void> check_targets(const DiscImage& image, const std::string& new_image_path,
                           const std::string& new_cue_path) {
  std::vector<std::string> targets{new_image_path};
  if (image.from_cue_sheet) {
    if (new_cue_path == new_image_path || same_file(new_cue_path, new_image_path)) {
      return Error{ErrorCode::SameNewPaths};
    }
    targets.push_back(new_cue_path);
  }
  for (const std::string& target : targets) {
    for (const std::string& source : {image.path, image.data_path}) {
      if (target == source || same_file(target, source)) {
        return Error{ErrorCode::WouldOverwriteSource, {}, {.name = target}};
      }
    }
  }
  return {};
}

Result<void> write_cue(const std::string& text, const std::string& path, OutputFile& file) {
  if (!create_temporary_file(path, file)) {
    return Error{ErrorCode::ImageNotCreated, {}, {.name = path}};
  }
  if (!write_output_file(file, text.data(), text.size())) {
    discard_output_file(file);
    return Error{ErrorCode::ImageNotWritten, {}, {.name = path}};
  }
  return {};
}

// Everything up to the commit, its failures not yet naming the new image.
Result<void> stage_image(const DiscImage& image, const std::vector<FileReplacement>& files,
                         const std::string& new_image_path, const std::string& new_cue_path,
                         StagedImage& staged) {
  Plan plan;
  if (Result<void> planned = make_plan(image, files, plan); !planned) return planned;
  if (Result<void> checked = check_targets(image, new_image_path, new_cue_path); !checked) {
    return checked;
  }
  std::string cue_text;
  if (image.from_cue_sheet) {
    Result<void> made = new_cue_text(image, new_image_path, new_cue_path, cue_text);
    if (!made) return made;
  }

  InputFile source;
  InputFileError why;
  if (!open_input_file(image.data_path, source, &why)) {
    return Error{ErrorCode::SourceUnreadable, {}, {.name = image.data_path, .reason = why.reason}};
  }
  const TrackLayout& track = image.track;
  if (track.first_byte + track.sector_count * track.sector_size > source.size) {
    close_input_file(source);
    return Error{ErrorCode::SourceChanged, {}, {.name = image.data_path}};
  }
  if (Result<void> apart = check_files_apart(image, files, source); !apart) {
    close_input_file(source);
    return apart;
  }

  BufferedOutput out;
  if (!create_temporary_file(new_image_path, out.file)) {
    close_input_file(source);
    return Error{ErrorCode::ImageNotCreated, {}, {.name = new_image_path}};
  }
  out.buffer.resize(COPY_BLOCK);
  const bool read = write_data(track, plan, source, out);
  close_input_file(source);
  if (!read || !out.ok) {
    discard_output_file(out.file);
    if (!read) return Error{ErrorCode::SourceReadFailed, {}, {.name = image.data_path}};
    return Error{ErrorCode::ImageNotWritten, {}, {.name = new_image_path}};
  }

  staged.files[0] = out.file;
  staged.paths[0] = new_image_path;
  staged.count = 1;
  staged.layout = std::move(out.layout);
  if (image.from_cue_sheet) {
    if (Result<void> written = write_cue(cue_text, new_cue_path, staged.files[1]); !written) {
      discard_staged_image(staged);
      return written;
    }
    staged.paths[1] = new_cue_path;
    staged.count = 2;
  }
  return {};
}

}  // namespace

Result<void> stage_patched_image(const DiscImage& image, const std::vector<FileReplacement>& files,
                                 const std::string& new_image_path, const std::string& new_cue_path,
                                 StagedImage& staged) {
  Result<void> done = stage_image(image, files, new_image_path, new_cue_path, staged);
  if (!done) done.error().subject = new_image_path;
  return done;
}

std::vector<SetFile> staged_image_set(StagedImage& staged) {
  std::vector<SetFile> set;
  for (std::size_t i = 0; i < staged.count; ++i) set.push_back({&staged.files[i], staged.paths[i]});
  return set;
}

void discard_staged_image(StagedImage& staged) {
  for (std::size_t i = 0; i < staged.count; ++i) discard_output_file(staged.files[i]);
  staged.count = 0;
  staged.layout.clear();
}

Result<void> write_patched_image(const DiscImage& image, const std::vector<FileReplacement>& files,
                                 const std::string& new_image_path,
                                 const std::string& new_cue_path) {
  StagedImage staged;
  if (Result<void> done = stage_patched_image(image, files, new_image_path, new_cue_path, staged);
      !done) {
    return done;
  }
  // The image and its sheet take their names as one: an earlier pair stays whole otherwise.
  const std::vector<SetFile> set = staged_image_set(staged);
  std::size_t failed = 0;
  std::string system_reason;
  if (commit_file_set(set, failed, system_reason) != CommitResult::Committed) {
    return Error{ErrorCode::ImageNotWritten, new_image_path, {.name = set[failed].final_path}};
  }
  return {};
}
