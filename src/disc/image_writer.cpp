#include "disc/image_writer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "base/file_source.h"
#include "base/sector.h"
#include "disc/cue_rewrite.h"
#include "disc/cue_sheet.h"
#include "disc/raw_sector.h"
#include "platform/file_copy.h"
#include "platform/file_set.h"
#include "platform/files.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "platform/path_style.h"

namespace {

constexpr auto SECTOR_BYTES = static_cast<std::int64_t>(SECTOR_SIZE);
// Unchanged bytes are copied through a buffer of this size.
constexpr std::size_t COPY_BLOCK = std::size_t{1} << 20;
// Unchanged stretches at least this long are copied by the system, file to file.
constexpr std::int64_t KERNEL_COPY = std::int64_t{1} << 16;
// Sectors built at once (9.6 MB of raw ones), and the fewest a sealing thread is given.
constexpr std::int64_t BUILD_BATCH = 4096;
constexpr std::size_t SEAL_SHARE = 64;
// A directory record's size field: bytes 10-17, little-endian then big-endian.
constexpr std::size_t RECORD_SIZE_FIELD = RECORD_LENGTH_FIELD;
// The system area: sectors 0-15, before the volume descriptors.
constexpr std::int64_t FIRST_VOLUME_SECTOR = 16;

std::int64_t sectors_for(std::int64_t bytes) { return (bytes + SECTOR_BYTES - 1) / SECTOR_BYTES; }

// One replaced file: the sectors its new bytes fill, from its (new) extent on.
struct FilePatch {
  std::int64_t first_sector = 0;
  std::int64_t sector_count = 0;
  const FileReplacement* replacement = nullptr;
  // A grown or moved file: the Mode 2 subheader its sectors get, its end flags on the last.
  bool new_subheaders = false;
  std::int64_t old_first = 0;  // its old data sectors, whose subheaders it takes
  std::int64_t old_sectors = 0;
};

// A directory record to rewrite at `offset` of its sector: its size, and its extent field.
struct RecordEdit {
  std::size_t offset = 0;
  std::int64_t size = -1;    // -1: as it is
  std::int64_t extent = -1;  // -1: as it is
};

// Sectors whose user data is copied from elsewhere in the track (a moved file's attribute
// record): new sectors `to` on from old sectors `from` on.
struct SectorCopy {
  std::int64_t from = 0;
  std::int64_t to = 0;
  std::int64_t count = 0;
};

struct Plan {
  std::vector<FilePatch> files;                                // by first sector
  std::map<std::int64_t, std::vector<RecordEdit>> record_edits;  // by directory sector
  std::vector<SectorCopy> copies;
  std::map<std::int64_t, std::uint32_t> volume_sizes;  // by descriptor sector
  std::int64_t old_sectors = 0;  // the track's
  std::int64_t new_sectors = 0;
  bool cooked = false;
  std::int64_t moved_back = 0;  // sectors by which the rest of the data file moves
  std::string cue_text;         // the new sheet, when one is written
};

// The volume as the writer needs it: every extent, and which sectors are free.
struct VolumeFacts {
  std::vector<VolumeExtent> extents;
  std::vector<SectorRun> zeros;
};

Result<void> read_volume(const DiscImage& image, const InputFile& source, bool find_zeros,
                         VolumeFacts& facts) {
  const ByteSource bytes = file_source(source);
  const TrackReader reader{bytes, image.track};
  const ByteSource track = track_source(reader);
  if (Result<void> listed = list_volume_extents(track, facts.extents); !listed) {
    ErrorDetail detail = std::move(listed.error().detail);
    detail.cause = listed.error().code;
    return Error{ErrorCode::VolumeUnlisted, {}, std::move(detail)};
  }
  if (!find_zeros) return {};
  // Only the sectors no part of the volume claims are read.
  std::vector<SectorRun> claims{{0, FIRST_VOLUME_SECTOR}};
  for (const VolumeExtent& e : facts.extents) {
    claims.push_back({e.first_sector - e.attribute_sectors, e.sector_count + e.attribute_sectors});
  }
  std::sort(claims.begin(), claims.end(),
            [](const SectorRun& x, const SectorRun& y) { return x.first < y.first; });
  std::vector<std::uint8_t> block(64 * SECTOR_SIZE);
  std::int64_t at = 0;
  const std::int64_t end = image.track.sector_count;
  auto claim = claims.begin();
  while (at < end) {
    while (claim != claims.end() && claim->first + claim->count <= at) ++claim;
    if (claim != claims.end() && claim->first <= at) {
      at = claim->first + claim->count;
      continue;
    }
    const std::int64_t stop = std::min(end, claim == claims.end() ? end : claim->first);
    const std::int64_t count = std::min<std::int64_t>(stop - at, 64);
    const auto want = static_cast<std::size_t>(count) * SECTOR_SIZE;
    if (read_at(track, at * SECTOR_BYTES, block.data(), want) != want) {
      return Error{ErrorCode::SourceReadFailed, {}, {.name = image.data_path}};
    }
    for (std::int64_t k = 0; k < count; ++k) {
      const auto* sector = block.data() + k * SECTOR_BYTES;
      if (std::any_of(sector, sector + SECTOR_SIZE, [](std::uint8_t b) { return b != 0; })) {
        continue;
      }
      if (!facts.zeros.empty() && facts.zeros.back().first + facts.zeros.back().count == at + k) {
        ++facts.zeros.back().count;
      } else {
        facts.zeros.push_back({at + k, 1});
      }
    }
    at += count;
  }
  return {};
}

// The extent of the volume that is the replaced file's own primary record.
const VolumeExtent* own_extent(const VolumeFacts& facts, const DiscFile& file) {
  for (const VolumeExtent& e : facts.extents) {
    if (e.kind == ExtentKind::File && e.record_sector == file.directory_record_sector &&
        e.record_offset == file.directory_record_offset) {
      return &e;
    }
  }
  return nullptr;
}

// Whether `other` is a record of `own` file in another tree (a Joliet one): the same extent.
bool is_alias(const VolumeExtent& own, const VolumeExtent& other) {
  return other.kind == ExtentKind::File && other.tree != own.tree &&
         other.first_sector == own.first_sector && &other != &own;
}

bool ends_with_iso(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return tail == ".iso";
}

Result<void> read_sheet(const DiscImage& image, std::string& text) {
  InputFile sheet;
  InputFileError why;
  if (!open_input_file(image.path, sheet, &why)) {
    return Error{ErrorCode::SourceUnreadable, {}, {.name = image.path, .reason = why.reason}};
  }
  text.assign(static_cast<std::size_t>(std::min<std::int64_t>(sheet.size, MAX_CUE_SHEET_SIZE)),
              '\0');
  const std::size_t got =
      read_input_file_at(sheet, 0, reinterpret_cast<std::uint8_t*>(text.data()), text.size());
  close_input_file(sheet);
  if (got != text.size()) return Error{ErrorCode::SourceChanged, {}, {.name = image.path}};
  return {};
}

std::int64_t new_size_of(const FileReplacement& r) {
  return r.source != nullptr ? r.source->size : static_cast<std::int64_t>(r.bytes.size());
}

Result<void> make_plan(const DiscImage& image, const std::vector<FileReplacement>& replacements,
                       const std::string& new_image_path, const ImageOptions& options,
                       const InputFile& source, Plan& plan, ImageChanges& changes) {
  const TrackLayout& track = image.track;
  plan.old_sectors = track.sector_count;
  plan.new_sectors = track.sector_count;
  changes = {};
  changes.track_sectors_before = changes.track_sectors_after = track.sector_count;
  std::string sheet;
  int other_tracks = 0;
  if (image.from_cue_sheet) {
    if (Result<void> read = read_sheet(image, sheet); !read) return read;
    other_tracks = count_other_cue_tracks(sheet, image.track_number);
  }
  plan.cooked = track.mode != TrackMode::Mode1Cooked && ends_with_iso(new_image_path);
  changes.cooked = plan.cooked;
  if (plan.cooked && other_tracks > 0) return Error{ErrorCode::IsoCannotHoldAudio};

  std::vector<bool> seen(image.files.size(), false);
  std::vector<std::size_t> grown_index;  // of `replacements`
  for (std::size_t i = 0; i < replacements.size(); ++i) {
    const FileReplacement& r = replacements[i];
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
    if (own->directory_record_offset + RECORD_SIZE_FIELD + 8 > SECTOR_BYTES) {
      return Error{ErrorCode::RecordCannotTakeSize, {}, {.name = own->name}};
    }
    if (sectors_for(new_size_of(r)) > sectors_for(own->size)) {
      grown_index.push_back(i);
    }
  }

  VolumeFacts facts;
  if (Result<void> read = read_volume(image, source, !grown_index.empty(), facts); !read) {
    return read;
  }
  LayoutRequest request;
  request.track_sectors = track.sector_count;
  request.relocate = options.relocate;
  request.zeros = facts.zeros;
  request.claimed.push_back({0, FIRST_VOLUME_SECTOR});
  for (const VolumeExtent& e : facts.extents) {
    request.claimed.push_back(
        {e.first_sector - e.attribute_sectors, e.sector_count + e.attribute_sectors});
  }
  std::vector<std::int64_t> attributes;
  for (const std::size_t i : grown_index) {
    const DiscFile& file = *replacements[i].file;
    const VolumeExtent* own = own_extent(facts, file);
    const std::int64_t xa = own != nullptr ? own->attribute_sectors : 0;
    attributes.push_back(xa);
    request.grown.push_back({file.name, file.extent_sector - xa, xa + sectors_for(file.size),
                             xa + sectors_for(new_size_of(replacements[i]))});
  }
  const LayoutPlan layout = plan_image_layout(request);
  changes.fits = layout.fits;
  changes.track_sectors_after = layout.track_sectors;
  for (std::size_t k = 0; k < grown_index.size(); ++k) {
    const FilePlan& f = layout.files[k];
    changes.grown.push_back({request.grown[k].name, f.placement, f.from, f.to,
                             request.grown[k].needed - request.grown[k].sectors});
  }
  if (!layout.fits) return {};

  // The patches, and the records of every tree that name a file that grew or moved.
  plan.new_sectors = layout.track_sectors;
  plan.moved_back = layout.track_sectors - track.sector_count;
  std::int64_t volume_end = 0;
  for (std::size_t i = 0; i < replacements.size(); ++i) {
    const FileReplacement& r = replacements[i];
    const DiscFile& file = *r.file;
    const std::int64_t new_size = new_size_of(r);
    const auto grown = std::find(grown_index.begin(), grown_index.end(), i);
    FilePatch patch{file.extent_sector, sectors_for(new_size), &r};
    std::int64_t new_extent = -1;
    if (grown != grown_index.end()) {
      const auto k = static_cast<std::size_t>(grown - grown_index.begin());
      const FilePlan& f = layout.files[k];
      const std::int64_t xa = attributes[k];
      patch.first_sector = f.to + xa;
      patch.new_subheaders = true;
      patch.old_first = file.extent_sector;
      patch.old_sectors = sectors_for(file.size);
      if (f.to != f.from) {
        new_extent = f.to;
        if (xa > 0) plan.copies.push_back({f.from, f.to, xa});
      }
      volume_end = std::max(volume_end, f.to + f.sectors);
    }
    plan.files.push_back(patch);
    if (new_size == file.size && new_extent < 0) continue;
    const std::int64_t size = new_size;
    plan.record_edits[file.directory_record_sector].push_back(
        {file.directory_record_offset, size, new_extent});
    const VolumeExtent* own = own_extent(facts, file);
    if (own == nullptr) continue;
    for (const VolumeExtent& other : facts.extents) {
      if (!is_alias(*own, other)) continue;
      if (other.record_offset + RECORD_SIZE_FIELD + 8 > SECTOR_BYTES) {
        return Error{ErrorCode::RecordCannotTakeSize, {}, {.name = file.name}};
      }
      plan.record_edits[other.record_sector].push_back({other.record_offset, size, new_extent});
    }
  }
  std::sort(plan.files.begin(), plan.files.end(),
            [](const FilePatch& a, const FilePatch& b) { return a.first_sector < b.first_sector; });

  // Records that point into the tracks behind the data track move with them.
  if (plan.moved_back > 0 && other_tracks > 0) {
    for (const VolumeExtent& e : facts.extents) {
      if (e.kind != ExtentKind::File || e.first_sector - e.attribute_sectors < track.sector_count ||
          e.record_sector < 0 || e.record_offset + RECORD_SIZE_FIELD + 8 > SECTOR_BYTES) {
        continue;
      }
      std::vector<RecordEdit>& edits = plan.record_edits[e.record_sector];
      const bool edited = std::any_of(edits.begin(), edits.end(), [&](const RecordEdit& x) {
        return x.offset == e.record_offset;
      });
      if (!edited) {
        edits.push_back({e.record_offset, -1, e.first_sector - e.attribute_sectors + plan.moved_back});
      }
    }
  }
  // The volume size of every descriptor that has one, when the track grew.
  if (volume_end > 0) {
    const ByteSource bytes = file_source(source);
    const TrackReader reader{bytes, image.track};
    const ByteSource data = track_source(reader);
    for (const VolumeExtent& e : facts.extents) {
      if (e.kind != ExtentKind::Descriptors) continue;
      for (std::int64_t d = e.first_sector; d < e.first_sector + e.sector_count; ++d) {
        std::uint8_t head[VOLUME_SPACE_SIZE_FIELD + 4];
        if (read_at(data, d * SECTOR_BYTES, head, sizeof head) != sizeof head) {
          return Error{ErrorCode::SourceReadFailed, {}, {.name = image.data_path}};
        }
        if (!descriptor_has_volume_size(head[0])) continue;
        const std::uint32_t old = std::uint32_t{head[VOLUME_SPACE_SIZE_FIELD]} |
                                  std::uint32_t{head[VOLUME_SPACE_SIZE_FIELD + 1]} << 8 |
                                  std::uint32_t{head[VOLUME_SPACE_SIZE_FIELD + 2]} << 16 |
                                  std::uint32_t{head[VOLUME_SPACE_SIZE_FIELD + 3]} << 24;
        std::int64_t size = old;
        if (size >= track.sector_count) size += plan.moved_back;
        size = std::max(size, volume_end);
        if (size != old) plan.volume_sizes[d] = static_cast<std::uint32_t>(size);
      }
    }
  }

  if (image.from_cue_sheet && !plan.cooked) {
    shift_cue_indexes(sheet, image.track_number, plan.moved_back, plan.cue_text);
  }
  return {};
}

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
      if (other.kind == ExtentKind::File && other.tree != 0 &&
          other.first_sector == file.extent_sector) {
        continue;  // its record in another tree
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
  if (to - from >= KERNEL_COPY && out.ok) {  // inside the system, where it can
    flush(out);
    const CopyResult copied = copy_file_part(source, from, to - from, out.file);
    if (copied.write_failed) out.ok = false;
    return copied.write_failed || copied.copied == to - from;
  }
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

// The patch covering track sector `number`, or nullptr.
const FilePatch* patch_at(const Plan& plan, std::int64_t number) {
  const auto after = std::upper_bound(
      plan.files.begin(), plan.files.end(), number,
      [](std::int64_t n, const FilePatch& p) { return n < p.first_sector; });
  if (after == plan.files.begin()) return nullptr;
  const FilePatch& p = *(after - 1);
  return number < p.first_sector + p.sector_count ? &p : nullptr;
}

const SectorCopy* copy_at(const Plan& plan, std::int64_t number) {
  for (const SectorCopy& c : plan.copies) {
    if (number >= c.to && number < c.to + c.count) return &c;
  }
  return nullptr;
}

// Reads raw sector `number` of the track (as the data file holds it) into `sector`.
bool read_track_sector(const TrackLayout& track, const InputFile& source, std::int64_t number,
                       std::span<std::uint8_t> sector) {
  return read_input_file_at(source, track.first_byte + number * track.sector_size, sector.data(),
                            sector.size()) == sector.size();
}

// The Mode 2 subheader a grown file's sectors get: its first old sector's, without the end
// flags, and those flags of its old last sector.
struct Subheaders {
  std::array<std::uint8_t, SUBHEADER_SIZE> body{0, 0, SUBMODE_DATA, 0, 0, 0, SUBMODE_DATA, 0};
  std::uint8_t end_flags = SUBMODE_EOR | SUBMODE_EOF;
};

bool subheaders_of(const TrackLayout& track, const InputFile& source, const FilePatch& patch,
                   Subheaders& out) {
  if (patch.old_sectors <= 0) return true;
  std::array<std::uint8_t, RAW_SECTOR_SIZE> raw{};
  if (!read_track_sector(track, source, patch.old_first, raw)) return false;
  std::copy_n(raw.begin() + MODE2_SUBHEADER, SUBHEADER_SIZE, out.body.begin());
  if (patch.old_sectors > 1 &&
      !read_track_sector(track, source, patch.old_first + patch.old_sectors - 1, raw)) {
    return false;
  }
  out.end_flags = raw[MODE2_SUBHEADER + SUBMODE] & (SUBMODE_EOR | SUBMODE_EOF);
  for (const std::size_t at : {SUBMODE, SUBMODE + 4}) {
    out.body[at] &= static_cast<std::uint8_t>(~(SUBMODE_EOR | SUBMODE_EOF));
  }
  return true;
}

void put_field(std::uint8_t* user, std::size_t at, std::int64_t value) {
  put_both_endian32(user + at, static_cast<std::uint32_t>(value));
}

struct Writer {
  const TrackLayout& track;
  const Plan& plan;
  const InputFile& source;
  BufferedOutput& out;
  std::size_t jobs = 1;        // threads that may seal sectors
  std::int64_t first_lba = 0;  // the address in the header of the track's sector 0
  std::vector<Subheaders> subheaders;  // of plan.files
};

// Builds track sector `number` into `sector` (a sector as the data file holds it, its old bytes
// already there when it lies in the old track; past it, a new one of the track's mode), with
// whatever the plan puts into it; seal_sector gives a raw one its EDC and parity afterwards.
bool build_sector(const Writer& w, std::int64_t number, std::span<std::uint8_t> sector) {
  const TrackLayout& track = w.track;
  const bool raw = track.mode != TrackMode::Mode1Cooked;
  if (number >= w.plan.old_sectors) {
    std::fill(sector.begin(), sector.end(), std::uint8_t{0});
    if (raw) {
      write_sector_header(RawSector(sector.data(), RAW_SECTOR_SIZE), w.first_lba + number,
                          track.mode == TrackMode::Mode1Raw ? 1 : 2);
    }
  }
  std::uint8_t* user = sector.data() + track.user_data_offset;
  if (const SectorCopy* copy = copy_at(w.plan, number)) {
    std::vector<std::uint8_t> old(sector.size());
    if (!read_track_sector(track, w.source, copy->from + (number - copy->to), old)) return false;
    std::copy_n(old.begin() + track.user_data_offset, SECTOR_SIZE, user);
  }
  if (const FilePatch* patch = patch_at(w.plan, number)) {
    const FileReplacement& r = *patch->replacement;
    const std::int64_t from = (number - patch->first_sector) * SECTOR_BYTES;
    const std::int64_t size = new_size_of(r);
    const auto piece = static_cast<std::size_t>(
        std::clamp<std::int64_t>(size - from, 0, SECTOR_BYTES));
    if (r.source != nullptr) {
      if (read_at(*r.source, from, user, piece) != piece) return false;
    } else {
      std::copy_n(r.bytes.data() + from, piece, user);
    }
    std::fill(user + piece, user + SECTOR_BYTES, std::uint8_t{0});
    if (patch->new_subheaders && track.mode == TrackMode::Mode2Form1Raw) {
      const Subheaders& sub =
          w.subheaders[static_cast<std::size_t>(patch - w.plan.files.data())];
      std::uint8_t* head = sector.data() + MODE2_SUBHEADER;
      std::copy(sub.body.begin(), sub.body.end(), head);
      if (number == patch->first_sector + patch->sector_count - 1) {
        head[SUBMODE] |= sub.end_flags;
        head[SUBMODE + 4] |= sub.end_flags;
      }
    }
  }
  if (const auto edits = w.plan.record_edits.find(number); edits != w.plan.record_edits.end()) {
    for (const RecordEdit& edit : edits->second) {
      if (edit.size >= 0) put_field(user, edit.offset + RECORD_LENGTH_FIELD, edit.size);
      if (edit.extent >= 0) put_field(user, edit.offset + RECORD_EXTENT_FIELD, edit.extent);
    }
  }
  if (const auto size = w.plan.volume_sizes.find(number); size != w.plan.volume_sizes.end()) {
    put_field(user, VOLUME_SPACE_SIZE_FIELD, size->second);
  }
  return true;
}

void seal_sector(TrackMode mode, std::uint8_t* sector) {
  if (mode == TrackMode::Mode1Raw) {
    seal_mode1_sector(RawSector(sector, RAW_SECTOR_SIZE));
  } else if (mode == TrackMode::Mode2Form1Raw) {
    seal_mode2_form1_sector(RawSector(sector, RAW_SECTOR_SIZE));
  }
}

// Calls `work(i)` for each i below `count`, on up to `jobs` threads: the parity of a moved
// file's thousands of new sectors is most of the cost of writing them.
template <typename Work>
void on_threads(std::size_t count, std::size_t jobs, const Work& work) {
  const std::size_t threads =
      std::clamp<std::size_t>(count / SEAL_SHARE, 1, std::max<std::size_t>(jobs, 1));
  const auto part = [&](std::size_t p) {
    for (std::size_t i = p * count / threads; i < (p + 1) * count / threads; ++i) work(i);
  };
  std::vector<std::thread> others;
  for (std::size_t p = 1; p < threads; ++p) others.emplace_back(part, p);
  part(0);
  for (std::thread& t : others) t.join();
}

// The sectors of the old track the plan changes, in order.
std::vector<std::int64_t> changed_sectors(const Plan& plan) {
  std::vector<std::int64_t> sectors;
  const auto add = [&](std::int64_t first, std::int64_t count) {
    for (std::int64_t s = first; s < std::min(first + count, plan.old_sectors); ++s) {
      sectors.push_back(s);
    }
  };
  for (const FilePatch& p : plan.files) add(p.first_sector, p.sector_count);
  for (const SectorCopy& c : plan.copies) add(c.to, c.count);
  for (const auto& [sector, edits] : plan.record_edits) add(sector, 1);
  for (const auto& [sector, size] : plan.volume_sizes) add(sector, 1);
  std::sort(sectors.begin(), sectors.end());
  sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
  return sectors;
}

// Writes the whole data file into `out`: the unchanged stretches copied, the planned sectors
// rebuilt, the new ones made, and what followed the track after them. A cooked form gets each
// sector's user data only, and nothing that is not the track. False when the source can't be
// read.
bool write_data(Writer& w) {
  const TrackLayout& track = w.track;
  const Plan& plan = w.plan;
  const InputFile& source = w.source;
  BufferedOutput& out = w.out;
  std::vector<std::uint8_t> sector(static_cast<std::size_t>(track.sector_size));
  if (track.mode != TrackMode::Mode1Cooked) {
    if (!read_track_sector(track, source, 0, sector)) return false;
    w.first_lba = sector_header_lba(ConstRawSector(sector.data(), RAW_SECTOR_SIZE));
  }
  w.subheaders.resize(plan.files.size());
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    if (plan.files[i].new_subheaders && track.mode == TrackMode::Mode2Form1Raw &&
        !subheaders_of(track, source, plan.files[i], w.subheaders[i])) {
      return false;
    }
  }
  const auto user_offset = static_cast<std::size_t>(track.user_data_offset);
  const auto put = [&](std::span<const std::uint8_t> bytes) {
    const std::span<const std::uint8_t> piece =
        plan.cooked ? bytes.subspan(user_offset, SECTOR_SIZE) : bytes;
    note_run(out, static_cast<std::int64_t>(piece.size()), NEW_BYTES);
    append(out, piece.data(), piece.size());
  };
  // Unchanged sectors from `from` up to `to`.
  const auto copy_sectors = [&](std::int64_t from, std::int64_t to) {
    if (!plan.cooked) {
      return copy_range(source, track.first_byte + from * track.sector_size,
                        track.first_byte + to * track.sector_size, out);
    }
    for (std::int64_t s = from; s < to; ++s) {
      const std::int64_t at = track.first_byte + s * track.sector_size + track.user_data_offset;
      if (!copy_range(source, at, at + SECTOR_BYTES, out)) return false;
    }
    return true;
  };

  // The sectors to build, as runs of neighbours: the changed ones of the old track, then the
  // new ones. Each run is built BUILD_BATCH sectors at a time: read at once, changed, sealed.
  std::vector<SectorRun> runs;
  for (const std::int64_t number : changed_sectors(plan)) {
    if (!runs.empty() && runs.back().first + runs.back().count == number) {
      ++runs.back().count;
    } else {
      runs.push_back({number, 1});
    }
  }
  if (plan.new_sectors > plan.old_sectors) {
    runs.push_back({plan.old_sectors, plan.new_sectors - plan.old_sectors});
  }
  const auto size = static_cast<std::size_t>(track.sector_size);
  std::vector<std::uint8_t> batch;
  if (!plan.cooked && !copy_range(source, 0, track.first_byte, out)) return false;
  std::int64_t done = 0;  // track sectors written so far
  for (const SectorRun& run : runs) {
    if (!copy_sectors(done, std::min(run.first, plan.old_sectors))) return false;
    for (std::int64_t first = run.first; first < run.first + run.count; first += BUILD_BATCH) {
      const std::int64_t count = std::min(BUILD_BATCH, run.first + run.count - first);
      batch.resize(static_cast<std::size_t>(count) * size);
      const std::int64_t old = std::clamp<std::int64_t>(plan.old_sectors - first, 0, count);
      if (old > 0) {
        const auto bytes = static_cast<std::size_t>(old) * size;
        if (read_input_file_at(source, track.first_byte + first * track.sector_size, batch.data(),
                               bytes) != bytes) {
          return false;
        }
      }
      std::atomic<bool> built{true};
      on_threads(static_cast<std::size_t>(count), w.jobs, [&](std::size_t k) {
        std::uint8_t* sector = batch.data() + k * size;
        if (!build_sector(w, first + static_cast<std::int64_t>(k),
                          std::span<std::uint8_t>(sector, size))) {
          built = false;
        }
        seal_sector(track.mode, sector);
      });
      if (!built) return false;
      if (plan.cooked) {
        for (std::int64_t k = 0; k < count; ++k) {
          put(std::span<const std::uint8_t>(batch.data() + static_cast<std::size_t>(k) * size,
                                            size));
        }
      } else {  // written as it is, not through the buffer
        flush(out);
        note_run(out, static_cast<std::int64_t>(batch.size()), NEW_BYTES);
        out.ok = out.ok && write_output_file(out.file, batch.data(), batch.size());
      }
    }
    done = std::min(run.first + run.count, plan.old_sectors);
  }
  if (!copy_sectors(done, plan.old_sectors)) return false;
  if (!plan.cooked) {
    const std::int64_t track_end = track.first_byte + plan.old_sectors * track.sector_size;
    if (!copy_range(source, track_end, source.size, out)) return false;
  }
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
                          const std::string& new_cue_path, const std::string& old,
                          std::string& text) {
  CueDataTrack track;
  if (!parse_cue_sheet(old, track)) {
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

// Opens the data file and makes the plan.
Result<void> open_and_plan(const DiscImage& image, const std::vector<FileReplacement>& files,
                           const std::string& new_image_path, const ImageOptions& options,
                           InputFile& source, Plan& plan, ImageChanges& changes) {
  InputFileError why;
  if (!open_input_file(image.data_path, source, &why)) {
    return Error{ErrorCode::SourceUnreadable, {}, {.name = image.data_path, .reason = why.reason}};
  }
  const TrackLayout& track = image.track;
  Result<void> planned =
      track.first_byte + track.sector_count * track.sector_size > source.size
          ? Result<void>(Error{ErrorCode::SourceChanged, {}, {.name = image.data_path}})
          : make_plan(image, files, new_image_path, options, source, plan, changes);
  if (!planned) close_input_file(source);
  return planned;
}

// Everything up to the commit, its failures not yet naming the new image.
Result<void> stage_image(const DiscImage& image, const std::vector<FileReplacement>& files,
                         const std::string& new_image_path, const std::string& new_cue_path,
                         const ImageOptions& options, StagedImage& staged) {
  if (Result<void> checked = check_targets(image, new_image_path, new_cue_path); !checked) {
    return checked;
  }
  InputFile source;
  Plan plan;
  ImageChanges changes;
  if (Result<void> planned =
          open_and_plan(image, files, new_image_path, options, source, plan, changes);
      !planned) {
    return planned;
  }
  const auto fail = [&](Error error) -> Result<void> {
    close_input_file(source);
    return error;
  };
  if (!changes.fits) {
    for (const GrownPlace& g : changes.grown) {
      if (g.placement == FilePlacement::After) continue;
      return fail(Error{ErrorCode::FileWouldMove,
                        {},
                        {.sectors = g.more, .sector = g.from, .last_sector = g.to, .name = g.name}});
    }
  }
  std::string cue_text;
  if (image.from_cue_sheet && !plan.cooked) {
    if (Result<void> made =
            new_cue_text(image, new_image_path, new_cue_path, plan.cue_text, cue_text);
        !made) {
      return fail(made.error());
    }
  }
  if (Result<void> apart = check_files_apart(image, files, source); !apart) {
    return fail(apart.error());
  }

  BufferedOutput out;
  if (!create_temporary_file(new_image_path, out.file)) {
    return fail(Error{ErrorCode::ImageNotCreated, {}, {.name = new_image_path}});
  }
  out.buffer.resize(COPY_BLOCK);
  Writer writer{image.track, plan, source, out, options.jobs, 0, {}};
  const bool read = write_data(writer);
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
  if (image.from_cue_sheet && !plan.cooked) {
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

Result<void> plan_patched_image(const DiscImage& image, const std::vector<FileReplacement>& files,
                                const std::string& new_image_path, const ImageOptions& options,
                                ImageChanges& changes) {
  InputFile source;
  Plan plan;
  Result<void> done = open_and_plan(image, files, new_image_path, options, source, plan, changes);
  if (done) close_input_file(source);
  if (!done) done.error().subject = new_image_path;
  return done;
}

Result<void> stage_patched_image(const DiscImage& image, const std::vector<FileReplacement>& files,
                                 const std::string& new_image_path, const std::string& new_cue_path,
                                 const ImageOptions& options, StagedImage& staged) {
  Result<void> done = stage_image(image, files, new_image_path, new_cue_path, options, staged);
  if (!done) done.error().subject = new_image_path;
  return done;
}

Result<void> stage_patched_image(const DiscImage& image, const std::vector<FileReplacement>& files,
                                 const std::string& new_image_path, const std::string& new_cue_path,
                                 StagedImage& staged) {
  return stage_patched_image(image, files, new_image_path, new_cue_path, ImageOptions{}, staged);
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
