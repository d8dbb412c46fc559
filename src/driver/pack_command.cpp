// `pak2bmp pack`: the pictures of an extract, some of them edited, back into the archives.
//
// Everything is read and checked first: the manifest, the disc's archives (they must be the ones
// the manifest was made from), every picture file. Then each archive with a changed picture is
// rebuilt in memory, 1ST.BIN takes the moved sector-table entries, and every rebuilt archive is
// walked and decoded again against the new 1ST.BIN. Only then is anything written: every file
// under a temporary name in NEW_DISC, and only when all of them are complete are they renamed.
#include "driver/pack_command.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/big_endian.h"
#include "base/command_texts.h"
#include "base/memory_source.h"
#include "base/run_state.h"
#include "driver/extract_files.h"
#include "driver/extract_pictures.h"
#include "driver/manifest.h"
#include "driver/pack_files.h"
#include "driver/sources.h"
#include "output/read_picture.h"
#include "pack/pack_archive.h"
#include "pack/parallel.h"
#include "pack/reencode.h"
#include "pack/verify.h"
#include "platform/files.h"
#include "platform/text_output.h"

namespace {

constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

constexpr std::string_view INDEX_NAME = "1ST.BIN";
constexpr std::string_view MANIFEST_NAME = "manifest.json";

struct PackRequest {
  std::string disc;
  std::string pictures;
  std::string output;
  bool dry_run = false;
  bool allow_resize = false;
  std::size_t jobs = 1;
};

int fail(const std::string& message) {
  write_text(TextStream::Error, message);
  return EXIT_FAILED;
}

std::filesystem::path native(const std::string& utf8) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string file_name_of(const std::string& path) {
  const std::u8string name = native(path).filename().u8string();
  return {reinterpret_cast<const char*>(name.data()), name.size()};
}

bool same_folder(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(native(a), native(b), error);
}

bool is_file(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(native(path), error);
}

// The message of a failure from the pack layer.
std::string failure_text(const PackFailure& f) {
  const std::int64_t* v = f.values;
  switch (f.problem) {
    case PackProblem::NotOpaque:
      return pack_not_opaque(f.subject, v[0], v[1]);
    case PackProblem::TooManyColours:
      return pack_too_many_colours(f.subject, v[0]);
    case PackProblem::SizeChanged:
      return pack_size_changed(f.subject, v[0], v[1], v[2], v[3]);
    case PackProblem::TooManyPixels:
      return pack_too_many_pixels(f.subject, v[0], v[1]);
    case PackProblem::RecordTooLong:
      return pack_record_too_long(f.subject, v[0]);
    case PackProblem::BundleTooLong:
      return pack_bundle_too_long(f.subject, v[0]);
    case PackProblem::ItemTooLong:
      return pack_item_too_long(f.subject, v[0]);
    case PackProblem::ArchiveTooLong:
      return pack_archive_too_long(f.subject, v[0]);
    case PackProblem::BundleDamaged:
      return pack_bundle_damaged(f.subject);
    case PackProblem::SharedBytes:
      return pack_shared_bytes(f.subject);
    case PackProblem::NotReencoded:
      return pack_not_reencoded(f.subject);
    case PackProblem::NotVerified:
      return pack_not_verified(f.subject);
  }
  return pack_not_verified(f.subject);
}

// One archive of the disc and what becomes of it.
struct ArchiveWork {
  const CatalogueRow* row = nullptr;
  std::string path;  // in DISC
  std::vector<std::uint8_t> bytes;
  const ManifestArchive* manifest = nullptr;
  WalkedArchive walked;
  std::vector<ReadPicture> pictures;  // the pixels the edits point into
  PackedArchive packed;
};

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

// Reports the files in the archive's picture folder that the manifest doesn't know.
void report_unknown_files(const std::string& pictures, const ManifestArchive& manifest) {
  std::set<std::string> known;
  for (const ManifestPicture& p : manifest.pictures) {
    if (p.file) known.insert(*p.file);
  }
  const std::string folder = join_path(pictures, manifest.folder);
  std::error_code error;
  std::vector<std::string> unknown;
  for (const auto& entry : std::filesystem::directory_iterator(native(folder), error)) {
    const std::u8string name = entry.path().filename().u8string();
    const std::string relative =
        manifest.folder + "/" +
        std::string(reinterpret_cast<const char*>(name.data()), name.size());
    if (!known.contains(relative)) unknown.push_back(join_path(pictures, relative));
  }
  std::sort(unknown.begin(), unknown.end());
  for (const std::string& file : unknown) write_text(TextStream::Error, pack_unknown_file(file));
}

// The pictures of the archive whose files are there (a missing file: the picture is unchanged),
// by their index in the manifest. A picture of no rows (written only as a bitmap) has nothing
// to edit.
std::vector<std::size_t> present_pictures(const PackRequest& request,
                                          const ManifestArchive& manifest) {
  std::vector<std::size_t> present;
  for (std::size_t i = 0; i < manifest.pictures.size(); ++i) {
    const ManifestPicture& m = manifest.pictures[i];
    if (m.status != "written" || !m.file || m.height == 0) continue;
    if (is_file(join_path(request.pictures, *m.file))) present.push_back(i);
  }
  return present;
}

// Reads the files of the present pictures; the pack layer decides which of them changed. Each
// record must still be the one the file was extracted from.
std::string read_edits(const PackRequest& request, const std::string& manifest_path,
                       const std::vector<std::size_t>& present, ArchiveWork& work,
                       std::vector<PictureEdit>& edits) {
  const ManifestArchive& manifest = *work.manifest;
  work.pictures.resize(present.size());
  std::vector<std::string> errors(present.size());
  for_each_index(present.size(), request.jobs, [&](std::size_t k, std::size_t) {
    const ManifestPicture& m = manifest.pictures[present[k]];
    const std::span<const std::uint8_t> record =
        record_of(work.bytes, work.walked.pictures[present[k]]);
    if (crc32_of(record.data(), record.size()) != m.crc32) {
      errors[k] = pack_other_archive(work.path, manifest_path);
      return;
    }
    const std::string path = join_path(request.pictures, *m.file);
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!read_whole_file(path, bytes, reason)) {
      errors[k] = cannot_read(path, reason);
      return;
    }
    work.pictures[k] = read_picture(bytes.data(), bytes.size());
    if (!work.pictures[k].error.empty()) errors[k] = cannot_read(path, work.pictures[k].error);
  });
  for (std::size_t k = 0; k < present.size(); ++k) {
    if (!errors[k].empty()) return errors[k];
    const ManifestPicture& m = manifest.pictures[present[k]];
    const ReadPicture& picture = work.pictures[k];
    edits.push_back({present[k],
                     manifest.folder + "/" + m.stem,
                     join_path(request.pictures, *m.file),
                     {picture.width, picture.height, picture.rgba}});
  }
  return {};
}

int parse(const std::vector<std::string>& arguments, PackRequest& request) {
  CLI::App app{"pak2bmp pack"};
  app.set_help_flag();
  bool help = false;
  app.add_flag("-h,--help", help);
  app.add_option("-o,--output", request.output);
  app.add_flag("--dry-run", request.dry_run);
  app.add_flag("--allow-resize", request.allow_resize);
  const unsigned threads = std::thread::hardware_concurrency();
  request.jobs = threads == 0 ? 1 : threads;
  app.add_option("-j,--jobs", request.jobs)->check(CLI::Range(1, 1024));
  std::vector<std::string> folders;
  app.add_option("DISC PICTURES", folders);
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());  // as CLI11 takes them
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    write_text(TextStream::Error, usage_error(error.what()));
    return EXIT_USAGE;
  }
  if (help) {
    write_text(TextStream::Output, HELP_PACK);
    return EXIT_DONE;
  }
  if (folders.size() != 2) {
    write_text(TextStream::Error, usage_error("pack needs DISC and PICTURES"));
    return EXIT_USAGE;
  }
  if (request.output.empty()) {
    write_text(TextStream::Error, usage_error("pack needs -o NEW_DISC"));
    return EXIT_USAGE;
  }
  request.disc = folders[0];
  request.pictures = folders[1];
  return -1;
}

// The manifest of PICTURES. Empty, or the message of why it can't be packed.
std::string read_manifest(const PackRequest& request, const std::string& path, Manifest& manifest) {
  std::vector<std::uint8_t> bytes;
  std::string reason;
  if (!read_whole_file(path, bytes, reason)) return cannot_read(path, reason);
  if (!manifest_from_json({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, manifest,
                          reason)) {
    return pack_bad_manifest(path, reason);
  }
  if (manifest.options.half_width) return pack_half_width(request.pictures);
  return {};
}

// The disc: 1ST.BIN and its index block, and every archive with its entry in the manifest.
struct DiscWork {
  std::string index_path;  // empty when DISC has no 1ST.BIN
  std::vector<std::uint8_t> first_bin;
  IndexBlock index{};
  std::vector<ArchiveWork> archives;
};

std::string read_disc(const PackRequest& request, const Manifest& manifest,
                      const std::string& manifest_path, DiscWork& disc) {
  ResolvedSources resolved;
  if (std::string error = resolve_sources({request.disc}, ALL_CATEGORIES, resolved);
      !error.empty()) {
    return error;
  }
  const std::string folder = join_path(request.disc, "");
  if (const std::string path = find_in_directory(folder, INDEX_NAME); is_file(path)) {
    disc.index_path = path;
    std::string reason;
    if (!read_whole_file(path, disc.first_bin, reason)) return cannot_read(path, reason);
  }
  const std::span<const std::uint8_t> view(disc.first_bin);
  (void)load_index_block(memory_source(view), disc.index);

  for (const SourceArchive& a : resolved.archives) {
    ArchiveWork& w = disc.archives.emplace_back();
    w.row = a.row;
    w.path = a.archive_path;
    std::error_code error;
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(native(w.path), error));
    if (error) return cannot_read(w.path, error.message());
    // An extract of several sources may list an archive more than once: the one of this size.
    for (const ManifestArchive& m : manifest.archives) {
      if (m.name != a.row->base_name) continue;
      if (w.manifest == nullptr || (w.manifest->size != size && m.size == size)) w.manifest = &m;
    }
  }
  for (const ManifestArchive& m : manifest.archives) {
    bool found = false;
    for (const ArchiveWork& w : disc.archives) found = found || w.row->base_name == m.name;
    if (!found) return pack_missing_archive(request.disc, m.name, manifest_path);
  }
  return {};
}

// One archive of the manifest: is it the one extracted, which of its pictures changed, and the
// archive rebuilt with them.
std::string pack_one(const PackRequest& request, const std::string& manifest_path,
                     const DiscWork& disc, ArchiveWork& w) {
  const ManifestArchive& m = *w.manifest;
  report_unknown_files(request.pictures, m);
  const std::vector<std::size_t> present = present_pictures(request, m);
  if (present.empty()) return {};  // nothing can have changed: the archive is copied
  std::string reason;
  if (!read_whole_file(w.path, w.bytes, reason)) return cannot_read(w.path, reason);
  if (static_cast<std::int64_t>(w.bytes.size()) != m.size) {
    return pack_other_archive(w.path, manifest_path);
  }
  w.walked = walk_in_memory(*w.row, disc.index, w.bytes);
  if (!walk_matches(w.walked, m)) return pack_other_archive(w.path, manifest_path);
  std::vector<PictureEdit> edits;
  if (std::string error = read_edits(request, manifest_path, present, w, edits); !error.empty()) {
    return error;
  }
  w.packed = pack_archive(*w.row, disc.index, w.bytes, w.walked, edits,
                          {.allow_resize = request.allow_resize, .jobs = request.jobs});
  if (w.packed.failure) return failure_text(*w.packed.failure);
  // Without a whole index block only SSCG can be rebuilt: the tables of the others are cut.
  if (!w.packed.changed.empty() && w.row->walker != WalkerKind::Directory &&
      disc.first_bin.size() < INDEX_BLOCK_OFFSET + INDEX_BLOCK_SIZE) {
    return cannot_read(disc.index_path.empty() ? std::string(INDEX_NAME) : disc.index_path,
                       REASON_INDEX_TOO_SHORT);
  }
  return {};
}

// Checks every rebuilt archive against the new 1ST.BIN and says what changed.
std::string verify_and_report(const DiscWork& disc, const std::vector<std::uint8_t>& new_first_bin,
                              const PackRequest& request, std::string& report) {
  IndexBlock new_index;
  const std::span<const std::uint8_t> view(new_first_bin);
  (void)load_index_block(memory_source(view), new_index);
  DecodeSpace a;
  DecodeSpace b;
  std::int64_t pictures = 0;
  std::int64_t archives = 0;
  for (const ArchiveWork& w : disc.archives) {
    if (w.packed.changed.empty()) continue;
    if (PackOutcome failure = verify_archive(*w.row, {disc.index, w.bytes}, w.walked,
                                             {new_index, w.packed.rebuilt.bytes},
                                             expected_changes(w.packed), a.state, b.state)) {
      return failure_text({failure->problem, w.manifest->folder + "/" + failure->subject, {}});
    }
    for (const ChangedPicture& c : w.packed.changed) {
      report += pack_picture_line(
          w.manifest->folder + "/" + w.manifest->pictures[c.picture].stem,
          static_cast<std::int64_t>(c.colours), static_cast<std::int64_t>(c.size_before),
          static_cast<std::int64_t>(c.size_after), c.placement.moved, c.placement.grown_sectors);
    }
    const std::int64_t longer = (static_cast<std::int64_t>(w.packed.rebuilt.bytes.size()) -
                                 static_cast<std::int64_t>(w.bytes.size())) /
                                static_cast<std::int64_t>(SECTOR_SIZE);
    report += pack_archive_line(file_name_of(w.path),
                                static_cast<std::int64_t>(w.packed.changed.size()), longer);
    pictures += static_cast<std::int64_t>(w.packed.changed.size());
    ++archives;
  }
  report += pack_done(pictures, archives, request.output, request.dry_run);
  return {};
}

// NEW_DISC: 1ST.BIN and every archive, rebuilt or copied, all or none.
std::string write_disc(const PackRequest& request, const DiscWork& disc,
                       const std::vector<std::uint8_t>& new_first_bin) {
  std::vector<StagedFile> files;
  if (!disc.index_path.empty()) {
    files.push_back({join_path(request.output, file_name_of(disc.index_path)), &new_first_bin, {}});
  }
  for (const ArchiveWork& w : disc.archives) {
    const std::string path = join_path(request.output, file_name_of(w.path));
    if (w.packed.changed.empty()) {
      files.push_back({path, nullptr, w.path});  // copied as it is
    } else {
      files.push_back({path, &w.packed.rebuilt.bytes, {}});
    }
  }
  std::string reason;
  if (!make_folders(request.output, reason)) return cannot_make_folder(request.output, reason);
  std::string failed_path;
  if (!write_all_or_none(files, failed_path, reason)) return cannot_write(failed_path, reason);
  return {};
}

}  // namespace

int run_pack(const std::vector<std::string>& arguments) {
  PackRequest request;
  if (const int status = parse(arguments, request); status >= 0) return status;
  if (same_folder(request.disc, request.output)) return fail(pack_output_is_disc(request.output));

  const std::string manifest_path = join_path(request.pictures, MANIFEST_NAME);
  Manifest manifest;
  if (std::string error = read_manifest(request, manifest_path, manifest); !error.empty()) {
    return fail(error);
  }
  DiscWork disc;
  if (std::string error = read_disc(request, manifest, manifest_path, disc); !error.empty()) {
    return fail(error);
  }
  for (ArchiveWork& w : disc.archives) {
    if (w.manifest == nullptr) continue;  // not extracted: copied
    if (std::string error = pack_one(request, manifest_path, disc, w); !error.empty()) {
      return fail(error);
    }
  }
  std::vector<std::uint8_t> new_first_bin = disc.first_bin;
  for (const ArchiveWork& w : disc.archives) {
    for (const TableWrite& t : w.packed.rebuilt.table) {
      write_be16(new_first_bin.data() + INDEX_BLOCK_OFFSET + t.block_offset, t.sector);
    }
  }
  std::string report;
  if (std::string error = verify_and_report(disc, new_first_bin, request, report); !error.empty()) {
    return fail(error);
  }
  if (!request.dry_run) {
    if (std::string error = write_disc(request, disc, new_first_bin); !error.empty()) {
      return fail(error);
    }
  }
  // The report only once everything is written, so that a failed run prints nothing but why.
  write_text(TextStream::Output, report);
  return EXIT_DONE;
}
