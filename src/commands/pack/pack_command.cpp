// `pak2bmp pack`: the pictures of an extract, some of them edited, back into the archives.
//
// Everything is read and checked first: the manifest, the disc's archives (they must be the ones
// the manifest was made from), every picture file. Then each archive with a changed picture is
// rebuilt: its new records and tables spliced into the original, which is never read whole;
// 1ST.BIN takes the moved sector-table entries, and every rebuilt archive is walked and decoded
// again against the new 1ST.BIN. Meanwhile the archives are copied into NEW_DISC under temporary
// names; a rebuilt one is then patched in place or written anew, unchanged stretches copied by
// the system where it can. Only when every file is complete and verified are they renamed.
// DISC may also be a disc image, whose files are read in place; then --image writes a copy of
// the image with the rebuilt files over their old extents, and -o the loose files as for a folder.
#include "commands/pack/pack_command.h"

#include <span>
#include <string>
#include <vector>

#include "base/big_endian.h"
#include "base/exit_status.h"
#include "base/memory_source.h"
#include "commands/pack/pack_files.h"
#include "commands/pack/pack_inputs.h"
#include "commands/pack/pack_patch.h"
#include "commands/pack/pack_request.h"
#include "commands/pack/report_page.h"
#include "disc/disc_image.h"
#include "disc/image_writer.h"
#include "manifest/manifest_file.h"
#include "pack/reencode.h"
#include "pack/verify.h"
#include "platform/file_set.h"
#include "platform/files.h"
#include "platform/system_error.h"
#include "platform/text_output.h"
#include "texts/command_texts.h"
#include "texts/error_texts.h"

namespace {

// Checks every rebuilt archive against the new 1ST.BIN and says what changed.
Result<void> verify_and_report(const DiscWork& disc, const std::vector<std::uint8_t>& new_first_bin,
                               const PackRequest& request, std::string& report,
                               std::string& done) {
  IndexBlock new_index;
  const std::span<const std::uint8_t> view(new_first_bin);
  (void)load_index_block(memory_source(view), new_index);
  DecodeSpace a;
  DecodeSpace b;
  std::int64_t pictures = 0;
  std::int64_t archives = 0;
  for (const ArchiveWork& w : disc.archives) {
    if (w.packed.changed.empty()) continue;
    const SplicedView view = spliced_view(w.source, w.packed.rebuilt.spliced);
    const ByteSource rebuilt = spliced_source(view);
    if (Result<void> verified =
            verify_archive(*w.row, {disc.index, w.source}, w.walked, {new_index, rebuilt}, &view,
                           expected_changes(w.packed), a.state, b.state, request.jobs);
        !verified) {
      Error error = std::move(verified.error());
      error.subject = w.manifest->folder + "/" + error.subject;
      return error;
    }
    for (const ChangedPicture& c : w.packed.changed) {
      report += pack_picture_line(
          w.manifest->folder + "/" + w.manifest->pictures[c.picture].stem,
          static_cast<std::int64_t>(c.colours), static_cast<std::int64_t>(c.size_before),
          static_cast<std::int64_t>(c.size_after), c.placement.moved, c.placement.grown_sectors,
          static_cast<std::int64_t>(c.reduced_from), c.mean_error);
    }
    report += pack_archive_line(file_name_of(w.path),
                                static_cast<std::int64_t>(w.packed.changed.size()),
                                sectors_longer(w));
    pictures += static_cast<std::int64_t>(w.packed.changed.size());
    ++archives;
  }
  std::string target = request.output.empty() ? request.image : request.output;
  if (!request.output.empty() && !request.image.empty()) {
    target = pack_both_targets(request.output, request.image);
  }
  done = pack_done(pictures, archives, target, request.dry_run);
  report += done;
  return {};
}

// The name a file of the disc takes in NEW_DISC: that of the file in DISC or in the image.
std::string loose_name(const std::string& path, const DiscFile* image_file) {
  return image_file != nullptr ? image_file->name : file_name_of(path);
}

// The archives of DISC, copied whole into NEW_DISC under temporary names while the pictures are
// read and checked: the copying, the longest part of a pack that changes a few pictures, runs
// beside the rest. An archive rebuilt in place is then patched; one that changed size is
// written anew from its stretches. Nothing takes a final name before everything is verified.
struct EarlyCopies {
  // Declared before `staged`, so that they outlive the thread that copies from them: its
  // destructor waits for that thread.
  std::vector<ByteSource> sources;  // the extents of an image's archives
  StagedWrite staged;               // one file for each archive, in the order of disc.archives
  bool started = false;
  SourceSums sums;                  // of the image's data file, for --patch
};

// Starts the copies, when NEW_DISC is to be written and can be made (if it can't, that is said
// when the files are written).
void start_copies(const PackRequest& request, const DiscWork& disc, EarlyCopies& early) {
  std::string reason;
  if (request.dry_run || request.output.empty() || !make_output_folders(request.output, reason)) {
    return;
  }
  early.sources.resize(disc.archives.size());
  std::vector<StagedFile> files;
  for (std::size_t i = 0; i < disc.archives.size(); ++i) {
    const ArchiveWork& w = disc.archives[i];
    StagedFile& file = files.emplace_back();
    file.path = join_path(request.output, loose_name(w.path, w.image_file));
    file.copy_of = w.path;
    if (w.image_file != nullptr) {
      early.sources[i] = disc_file_source(*disc.image, *w.image_file);
      file.source = &early.sources[i];
    }
  }
  start_writing(early.staged, std::move(files), request.jobs);
  early.started = true;
}

// NEW_DISC: 1ST.BIN and every archive, rebuilt or copied, all or none, and with them the
// staged new image, if any.
Result<void> write_disc(const PackRequest& request, const DiscWork& disc,
                         const std::vector<std::uint8_t>& new_first_bin, EarlyCopies& early,
                         StagedImage& image, StagedPatch& patch, StagedPage& page) {
  std::string reason;
  if (!early.started) {
    if (!make_output_folders(request.output, reason)) {
      return Error{ErrorCode::FolderNotMade, request.output, {.reason = reason}};
    }
    start_copies(request, disc, early);
  }
  if (Result<void> written = wait_for_writing(early.staged); !written) return written;
  std::vector<StagedFile> files;
  if (!disc.index_path.empty()) {
    StagedFile& file = files.emplace_back();
    file.path = join_path(request.output, loose_name(disc.index_path, disc.index_file));
    file.bytes = &new_first_bin;
  }
  // A rebuilt archive of another size, in its stretches, the unchanged ones copied from DISC.
  std::vector<std::vector<Stretch>> stretches(disc.archives.size());
  for (std::size_t i = 0; i < disc.archives.size(); ++i) {
    const ArchiveWork& w = disc.archives[i];
    if (w.packed.changed.empty()) continue;
    const SplicedArchive& spliced = w.packed.rebuilt.spliced;
    if (spliced_in_place(spliced)) {
      for (const Splice& s : spliced.splices) {
        if (!write_output_file_at(early.staged.temporaries[i], s.start, s.bytes.data(),
                                  s.bytes.size())) {
          return Error{
              ErrorCode::WriteFailed, early.staged.files[i].path, {.reason = last_system_error()}};
        }
      }
      continue;
    }
    drop_staged_file(early.staged, i);
    StagedFile& file = files.emplace_back(early.staged.files[i]);
    stretches[i] = stretches_of(spliced);
    file.stretches = &stretches[i];
    if (w.file) file.open_file = w.file.get();
  }
  start_writing(early.staged, std::move(files), request.jobs);
  if (Result<void> written = wait_for_writing(early.staged); !written) return written;
  std::vector<SetFile> image_files = staged_image_set(image);
  add_patch_to_set(patch, request, image_files);
  if (Result<void> committed = commit_all_or_none(early.staged, with_page(image_files, page));
      !committed) {
    image.count = 0;  // the failed commit removed them
    patch.staged = false;
    const std::string& failed_path = committed.error().subject;
    if (failed_path == request.patch) {
      return Error{ErrorCode::PatchNotWritten, request.patch,
                   {.reason = committed.error().detail.reason}};
    }
    for (const SetFile& f : image_files) {
      if (f.final_path == failed_path) {
        return Error{ErrorCode::ImageNotWritten, request.image, {.name = failed_path}};
      }
    }
    return committed;
  }
  image.count = 0;
  patch.staged = false;
  return {};
}

// The new cue sheet beside NEW_IMAGE, when the image came from one.
std::string new_cue_path(const PackRequest& request, const DiscWork& disc) {
  return disc.image->from_cue_sheet ? with_extension(request.image, ".cue") : std::string();
}

// The files NEW_IMAGE gets anew: every rebuilt archive, read from its splices as the image is
// written, and 1ST.BIN when its table changed.
struct ImageFiles {
  std::vector<FileReplacement> files;
  std::vector<SplicedView> views;  // one for each archive, as long as `sources`
  std::vector<ByteSource> sources;
};
void image_replacements(const DiscWork& disc, const std::vector<std::uint8_t>& new_first_bin,
                        ImageFiles& image) {
  if (disc.index_file != nullptr && new_first_bin != disc.first_bin) {
    image.files.push_back({disc.index_file, new_first_bin});
  }
  image.views.reserve(disc.archives.size());  // the sources point at them
  image.sources.reserve(disc.archives.size());
  for (const ArchiveWork& w : disc.archives) {
    if (w.packed.changed.empty()) continue;
    image.views.push_back(spliced_view(w.source, w.packed.rebuilt.spliced));
    image.sources.push_back(spliced_source(image.views.back()));
    image.files.push_back({w.image_file, {}, &image.sources.back()});
  }
}

// Where NEW_IMAGE's grown files go (`changes`); without --relocate every file that would have
// to move goes into `problems`. Planned from the files alone, so that a dry run tells the same.
Result<void> plan_image(const PackRequest& request, const DiscWork& disc,
                        const std::vector<FileReplacement>& files, ImageChanges& changes,
                        PackProblems& problems) {
  if (Result<void> planned = plan_patched_image(*disc.image, files, request.image,
                                                {.relocate = request.relocate}, changes);
      !planned) {
    return planned;
  }
  for (const GrownPlace& g : changes.grown) {
    if (changes.fits || g.placement == FilePlacement::After) continue;
    problems.errors.push_back(Error{
        ErrorCode::FileWouldMove,
        request.image,
        {.sectors = g.more, .sector = g.from, .last_sector = g.to, .name = g.name}});
    ++problems.archives;
  }
  return {};
}

// The lines of where the grown files go, before the report's last line.
void report_image(const ImageChanges& changes, std::string& report) {
  const std::size_t last_line = report.rfind('\n', report.size() >= 2 ? report.size() - 2 : 0);
  report.insert(last_line == std::string::npos ? 0 : last_line + 1, pack_image_lines(changes));
}

// NEW_IMAGE (and its cue sheet), under temporary names.
Result<void> stage_image(const PackRequest& request, const DiscWork& disc,
                         const std::vector<FileReplacement>& files, StagedImage& staged) {
  return stage_patched_image(*disc.image, files, request.image, new_cue_path(request, disc),
                             {.relocate = request.relocate, .jobs = request.jobs}, staged);
}

// Everything asked for, or nothing: the image first (the writer checks that every file fits
// before it writes), then the loose files, and all of them take their names as one set.
Result<void> write_targets(const PackRequest& request, const DiscWork& disc,
                           const std::vector<std::uint8_t>& new_first_bin,
                           const std::vector<FileReplacement>& image_files,
                           const ImageChanges& changes, EarlyCopies& early, std::string& report,
                           std::vector<std::string> summary) {
  StagedImage image;
  StagedPatch patch;
  if (!request.image.empty()) {
    if (Result<void> staged = stage_image(request, disc, image_files, image); !staged) {
      return staged;
    }
  }
  Result<void> written;
  if (!request.patch.empty()) {
    written = stage_patch(request, disc, new_first_bin, changes, image, early.sums, patch);
  }
  StagedPage page;
  if (written && !request.report.empty()) {
    if (!request.patch.empty()) summary.push_back(patch_report(request, disc, patch));
    written = stage_report_page(request.report, disc, new_first_bin, std::move(summary),
                                request.jobs, page);
  }
  if (!written) {
    // Nothing is committed: the staged files are removed below.
  } else if (!request.output.empty()) {
    written = write_disc(request, disc, new_first_bin, early, image, patch, page);
  } else {
    std::vector<SetFile> set = staged_image_set(image);
    add_patch_to_set(patch, request, set);
    set = with_page(std::move(set), page);
    std::size_t failed = 0;
    std::string reason;
    if (const CommitResult result = commit_file_set(set, failed, reason);
        result != CommitResult::Committed) {
      const std::string& failed_path = set[failed].final_path;
      if (failed_path == request.patch) {
        written = Error{ErrorCode::PatchNotWritten, request.patch, {.reason = reason}};
      } else if (failed_path == request.report) {
        written = Error{ErrorCode::WriteFailed, request.report,
                        {.reason = commit_failure_reason(result, reason)}};
      } else {
        written = Error{ErrorCode::ImageNotWritten, request.image, {.name = failed_path}};
      }
    }
    image.count = 0;
    patch.staged = false;
  }
  if (written && !request.patch.empty()) report += patch_report(request, disc, patch);
  discard_staged_image(image);  // what is left after a failure
  discard_patch(patch);
  return written;
}

// Everything after the command line is read: the disc (its archives copied into NEW_DISC from
// the start), the manifest, the pictures, the rebuilt archives, their verification and the
// writing. The report in `report`, or why nothing was written: every picture and archive that
// can't be packed into `problems` (and then NotPacked), or the one failure that stopped the run.
// `disc` must outlive `early`: the copies read from its image.
Result<void> pack_and_write(const PackRequest& request, DiscWork& disc, EarlyCopies& early,
                            PackProblems& problems, std::string& report) {
  Result<void> disc_read = read_disc(request, disc);
  // A cue sheet's data file is the image too.
  if (disc_read && disc.image != nullptr && same_file(disc.image->data_path, request.image)) {
    return Error{ErrorCode::NewImageIsDisc, request.image};
  }
  if (disc_read && !request.patch.empty()) {
    Result<void> free = check_patch_target(request, disc, new_cue_path(request, disc));
    if (!free) return free;
  }
  if (disc_read) start_copies(request, disc, early);
  if (disc_read && !request.patch.empty() && !request.dry_run) {
    start_source_sums(disc.image->data_path, request.jobs, early.sums);
  }

  // The manifest's faults are told before the disc's.
  EditFolders folders;
  if (Result<void> read = read_edit_folders(request, folders); !read) return read;
  if (!disc_read) return disc_read;
  if (Result<void> matched = match_manifest(request, folders.manifest,
                                            folders.folders.front().manifest_path, disc);
      !matched) {
    return matched;
  }
  EditFiles files;
  if (Result<void> found = find_edits(request, folders, files, problems); !found) return found;
  for (ArchiveWork& w : disc.archives) {
    if (w.manifest == nullptr) continue;  // not extracted: copied
    if (Result<void> packed = pack_one(request, folders, files, disc, w, problems); !packed) {
      return packed;
    }
  }
  std::vector<std::uint8_t> new_first_bin = disc.first_bin;
  for (const ArchiveWork& w : disc.archives) {
    for (const TableWrite& t : w.packed.rebuilt.table) {
      write_be16(new_first_bin.data() + INDEX_BLOCK_OFFSET + t.block_offset, t.sector);
    }
  }
  // The image is planned with the archives that could be rebuilt, so that every one of them
  // that can't go into it is named beside the pictures and archives that can't be packed.
  ImageFiles image;
  const std::vector<FileReplacement>& image_files = image.files;
  ImageChanges changes;
  if (!request.image.empty()) {
    image_replacements(disc, new_first_bin, image);
    if (Result<void> planned = plan_image(request, disc, image_files, changes, problems);
        !planned) {
      return planned;
    }
  }
  if (!problems.errors.empty()) {
    return Error{ErrorCode::NotPacked,
                 {},
                 {.pictures = problems.pictures,
                  .archives = problems.archives,
                  .files = problems.files}};
  }
  std::string done;
  if (Result<void> verified = verify_and_report(disc, new_first_bin, request, report, done);
      !verified) {
    return verified;
  }
  if (!request.image.empty()) report_image(changes, report);
  std::vector<std::string> summary =
      report_summary(done, request.image.empty() ? nullptr : &changes);
  if (request.dry_run) {
    return request.report.empty()
               ? Result<void>{}
               : save_report_page(request.report, disc, new_first_bin, std::move(summary),
                                  request.jobs);
  }
  return write_targets(request, disc, new_first_bin, image_files, changes, early, report,
                       std::move(summary));
}

// NEW_DISC, before anything is made: a folder to be made, or one that is there and not DISC
// however it is spelled ("disc/new/.." too). Whatever else stands under its name is the user's.
Result<void> check_output(const PackRequest& request) {
  if (request.output.empty()) return {};
  if (entry_exists(request.output) && !is_directory(request.output)) {
    return Error{ErrorCode::OutputNotAFolder, request.output};
  }
  const std::string target = existing_target_of(request.output);
  if (!target.empty() && same_file(target, request.disc)) {
    return Error{ErrorCode::OutputIsDisc, request.output};
  }
  return {};
}

// Everything but the command line's own check: the Error that kept the run from writing, and
// the problems told before it. `report` takes what is said once everything is written.
Result<void> checked_pack(const PackRequest& request, PackProblems& problems, std::string& report) {
  if (Result<void> output = check_output(request); !output) return output;
  if (same_file(request.disc, request.image)) {
    return Error{ErrorCode::NewImageIsDisc, request.image};
  }
  Result<void> done;
  {
    DiscWork disc;  // before the copies, whose thread reads from its image until they end
    EarlyCopies early;
    done = pack_and_write(request, disc, early, problems, report);
  }                                  // every file not renamed is removed here
  if (!done) remove_made_folders();  // the NEW_DISC made for this run, and the folders above it
  return done;
}

}  // namespace

int run_pack(const PackRequest& request) {
  // Told as resolve_sources tells them; a missing DISC gets its own message later.
  const bool not_an_image =
      is_directory(request.disc) || (is_file(request.disc) && !looks_like_disc_image(request.disc));
  if (!request.image.empty() && not_an_image) {
    write_text(TextStream::Error, pack_image_needs_image(request.disc));
    return EXIT_USAGE;
  }
  std::string report;
  PackProblems problems;
  const Result<void> done = checked_pack(request, problems, report);
  for (const Error& problem : problems.errors) write_text(TextStream::Error, error_text(problem));
  if (!done) {
    write_text(TextStream::Error, error_text(done.error()));
    return EXIT_FAILED;
  }
  keep_made_folders();
  // The report only once everything is written, so that a failed run prints nothing but why.
  write_text(TextStream::Output, report);
  return EXIT_COMPLETE;
}
