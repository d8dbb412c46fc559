#include "commands/extract/extract.h"

#include <algorithm>
#include <thread>

#include "base/exit_status.h"
#include "base/result.h"
#include "base/run_state.h"
#include "commands/extract/extract_workers.h"
#include "commands/extract/gallery.h"
#include "commands/extract/progress.h"
#include "manifest/describe.h"
#include "manifest/manifest.h"
#include "manifest/manifest_file.h"
#include "manifest/picture_files.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/text_output.h"
#include "sources/source_entries.h"
#include "texts/command_texts.h"
#include "texts/error_texts.h"
#include "walkers/walk.h"

namespace {

constexpr std::string_view GALLERY_FILE = "index.html";
constexpr std::size_t MEASURE_BUFFER_SIZE = 256 * 1024;
// Each worker writes one file at a time, and an interruption can remove only as many files in
// flight as it has slots for.
constexpr int MAX_JOBS = IN_FLIGHT_SLOTS;

// The walk's buffers and the one that the archive's CRC-32 is taken through, taken once for
// the run.
struct WalkMemory {
  WalkBufferSpace walk;
  OwnedBuffer measure = allocate_buffer(MEASURE_BUFFER_SIZE);

  [[nodiscard]] bool complete() const { return walk.complete() && measure; }
};

struct Totals {
  std::int64_t written = 0;
  std::int64_t skipped = 0;  // pictures and units
  std::int64_t empty = 0;
};

// One archive's walk, as the consumer sees it.
struct ArchiveRun {
  const ExtractOptions* options = nullptr;
  WorkerPool* pool = nullptr;
  Progress* progress = nullptr;
  ManifestArchive* entry = nullptr;
  std::string folder_path;  // where its files go
  std::string_view extension;
  NameBook names;
  std::int64_t done_before = 0;  // the pool's count when the archive began
  std::vector<std::string> unit_skips;
};

void unit_begins(void* /*context*/, std::int32_t /*countdown*/) {}

WalkStep found_picture(void* context, const FoundPicture& picture) {
  auto& run = *static_cast<ArchiveRun*>(context);
  // A write failed: the run stops. The failure is the pool's to report; this only ends the walk.
  if (run.pool->failed.load()) return WalkStep::Stop;
  ManifestPicture described = describe_picture(picture, run.names);
  const std::string name = described.stem + std::string(run.extension);
  described.file = run.entry->folder + "/" + name;
  const auto index = static_cast<std::int32_t>(run.entry->pictures.size());
  run.entry->pictures.push_back(std::move(described));
  submit_picture(*run.pool, index, picture.record, picture.size, join_path(run.folder_path, name));
  progress_update(*run.progress, run.pool->done.load() - run.done_before,
                  static_cast<std::int64_t>(run.entry->pictures.size()));
  return WalkStep::Continue;
}

void unit_skipped(void* context, const SkippedUnit& unit) {
  auto& run = *static_cast<ArchiveRun*>(context);
  run.entry->skipped_units.push_back(describe_skipped_unit(unit));
  run.unit_skips.push_back(skipped_line(unit.label, skip_reason(unit.reason)));
}

// The workers' results into the manifest, and the skip lines in walk order.
void settle_results(ArchiveRun& run, Totals& archive_totals) {
  std::vector<PictureResult> results = take_results(*run.pool);
  std::sort(results.begin(), results.end(),
            [](const PictureResult& a, const PictureResult& b) { return a.index < b.index; });
  for (const PictureResult& result : results) {
    ManifestPicture& picture = run.entry->pictures[static_cast<std::size_t>(result.index)];
    switch (result.fate) {
      case PictureFate::Written:
        picture.status = "written";
        if (result.file_stamp) {
          picture.file_size = result.file_stamp->size;
          picture.file_crc32 = result.file_crc32;
          picture.file_time_ns = result.file_stamp->written_ns;
        }
        ++archive_totals.written;
        break;
      case PictureFate::Empty:
        picture.status = "empty";
        picture.file.reset();
        ++archive_totals.empty;
        break;
      case PictureFate::Skipped:
        picture.status = "skipped";
        picture.reason = result.reason;
        picture.file.reset();
        picture.width = 0;
        picture.height = 0;
        ++archive_totals.skipped;
        progress_message(*run.progress,
                         skipped_line(run.entry->folder + "/" + picture.stem, result.reason));
        break;
      case PictureFate::Failed:
        picture.status = "failed";
        picture.file.reset();
        break;
    }
  }
  for (const std::string& line : run.unit_skips) progress_message(*run.progress, line);
  archive_totals.skipped += static_cast<std::int64_t>(run.unit_skips.size());
}

struct RunContext {
  const ExtractOptions& options;
  WorkerPool& pool;
  Progress& progress;
  WalkMemory& memory;
  Manifest& manifest;
  NameBook folders;
  Totals totals;
  bool failed = false;  // something was reported; exit status 1
};

// Extracts one archive. An archive that can't be read is reported here, and the run goes on; the
// Error is why the run must stop (a folder can't be made, a write failed), for the caller to
// report once the workers are stopped.
Result<void> extract_archive(RunContext& ctx, const SourceArchive& archive) {
  OpenArchive open;
  if (const Result<void> opened = open_archive(archive, open); !opened) {
    close_archive(open);
    progress_message(ctx.progress, error_text(opened.error()));
    ctx.failed = true;
    return {};
  }
  ManifestArchive entry = start_archive_entry(archive, ctx.folders);

  ArchiveRun run;
  run.options = &ctx.options;
  run.pool = &ctx.pool;
  run.progress = &ctx.progress;
  run.entry = &entry;
  run.extension = ctx.options.format == PictureFormat::Png ? ".png" : ".bmp";
  run.folder_path = join_path(ctx.options.output, entry.folder);
  std::string reason;
  if (!make_folders(run.folder_path, reason)) {
    close_archive(open);
    return Error{ErrorCode::FolderNotMade, run.folder_path, {.reason = reason}};
  }
  run.done_before = ctx.pool.done.load();
  progress_begin(ctx.progress, entry.folder);
  // The whole archive's CRC-32 is one more pass over it: it runs beside the walk rather than
  // before it (the reads are positioned, so the two don't disturb each other).
  ManifestArchive measured;
  std::thread measuring([&] {
    measure_archive(open.bytes, ctx.memory.measure.get(), MEASURE_BUFFER_SIZE, measured);
  });

  const WalkInput input{*archive.row,
                        *open.index,
                        open.bytes,
                        {ctx.memory.walk.chunk.get(), ctx.memory.walk.item.get()}};
  const WalkConsumer consumer{&run, unit_begins, found_picture, unit_skipped};
  (void)walk_archive(input, consumer);  // its only failure is the pool's, reported below
  while (!wait_for_workers(ctx.pool, 100)) {
    progress_update(ctx.progress, ctx.pool.done.load() - run.done_before,
                    static_cast<std::int64_t>(entry.pictures.size()));
  }
  measuring.join();
  entry.size = measured.size;
  entry.crc32 = measured.crc32;
  close_archive(open);

  Totals archive_totals;
  settle_results(run, archive_totals);
  const bool stopped = ctx.pool.failed.load();
  if (!stopped) {
    progress_end(ctx.progress, archive_totals.written, archive_totals.skipped, archive_totals.empty,
                 static_cast<std::int64_t>(entry.pictures.size()));
  }
  ctx.totals.written += archive_totals.written;
  ctx.totals.skipped += archive_totals.skipped;
  ctx.totals.empty += archive_totals.empty;
  if (archive_totals.skipped > 0) ctx.failed = true;
  ctx.manifest.archives.push_back(std::move(entry));
  if (stopped) {
    const std::lock_guard lock(ctx.pool.mutex);
    return *ctx.pool.failure;
  }
  return {};
}

// A file of the output folder, written whole under its name or not at all.
Result<void> save_text(const std::string& folder, std::string_view name, const std::string& text) {
  const std::string path = join_path(folder, name);
  std::string reason;
  const CommitResult saved = save_file(path, text.data(), text.size(), reason);
  if (saved == CommitResult::Committed) return {};
  return Error{ErrorCode::WriteFailed, path, {.reason = commit_failure_reason(saved, reason)}};
}

// The files of an earlier extract into the output folder (by its manifest) that were edited since
// and that this run writes again: those in the folder of an archive it extracts, under the
// extension of its format. Each is told; true when there was none. A folder without a manifest
// that can be read has nothing to tell.
bool no_edits_overwritten(const ExtractOptions& options, const ResolvedSources& resolved) {
  const std::string manifest_path = join_path(options.output, MANIFEST_FILE_NAME);
  Manifest earlier;
  if (!is_file(manifest_path) || !load_manifest(manifest_path, earlier)) return true;
  NameBook folders;
  std::vector<std::string> written;  // "BGCG/", in upper case
  for (const SourceArchive& archive : resolved.archives) {
    written.push_back(ascii_upper(start_archive_entry(archive, folders).folder + "/"));
  }
  const std::string extension = options.format == PictureFormat::Png ? ".PNG" : ".BMP";
  const auto rewritten = [&](const std::string& file) {
    const std::string upper = ascii_upper(file);
    if (!upper.ends_with(extension)) return false;
    for (const std::string& folder : written) {
      if (upper.starts_with(folder) && upper.find('/', folder.size()) == std::string::npos) {
        return true;
      }
    }
    return false;
  };
  bool none = true;
  for (const FileFinding& found :
       changed_files(options.output, earlier, trusted_before_of(manifest_path), rewritten)) {
    if (found.state == FileState::Deleted) continue;
    write_text(TextStream::Error, extract_over_edit(picture_file_path(options.output, found.file)));
    none = false;
  }
  return none;
}

}  // namespace

int run_extract(const ExtractOptions& options) {
  Progress progress = make_progress(options.quiet);
  ResolvedSources resolved;
  if (const Result<void> found = resolve_sources(options.sources, options.only, resolved); !found) {
    write_text(TextStream::Error, error_text(found.error()));
    return EXIT_FAILED;
  }
  if (!options.force && !no_edits_overwritten(options, resolved)) return EXIT_FAILED;
  if (std::string reason; !make_folders(options.output, reason)) {
    write_text(TextStream::Error,
               error_text(Error{ErrorCode::FolderNotMade, options.output, {.reason = reason}}));
    return EXIT_FAILED;
  }

  Manifest manifest = start_manifest(resolved, options.only);
  manifest.options.format = options.format == PictureFormat::Png ? "png" : "bmp";
  manifest.options.half_width = options.half_width;

  WalkMemory memory;
  WorkerPool pool;
  if (!memory.complete() || !start_workers(pool, std::min(options.jobs, MAX_JOBS),
                                           {options.format, options.half_width})) {
    stop_workers(pool);
    write_text(TextStream::Error, OUT_OF_MEMORY_LINE);
    return EXIT_FAILED;
  }
  RunContext ctx{options, pool, progress, memory, manifest, {}, {}};
  Result<void> going_on;  // the Error that stopped the run
  for (const SourceArchive& archive : resolved.archives) {
    going_on = extract_archive(ctx, archive);
    if (!going_on) break;
  }
  stop_workers(pool);
  if (!going_on) {
    progress_message(progress, error_text(going_on.error()));
    return EXIT_FAILED;
  }

  // A file that can't be saved is told, and the next one is still written.
  const auto tell = [&](const Result<void>& saved) {
    if (saved) return;
    progress_message(ctx.progress, error_text(saved.error()));
    ctx.failed = true;
  };
  tell(save_text(options.output, MANIFEST_FILE_NAME, manifest_to_json(manifest)));
  if (options.gallery) tell(save_text(options.output, GALLERY_FILE, gallery_html(manifest)));
  write_text(TextStream::Output, extract_done(ctx.totals.written, options.output,
                                              ctx.totals.skipped, ctx.totals.empty));
  return ctx.failed ? EXIT_FAILED : EXIT_COMPLETE;
}
