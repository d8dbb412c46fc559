/*
 * Builds the optional patch beside the new image and carries it to the commit. stage_patch
 * describes the rebuilt index and archives as stretches of the old files, turns these into a plan
 * of pieces, and has write_patch encode the plan into a temporary file. The `staged` flag is set
 * only when that succeeds, and it decides whether add_patch_to_set and discard_patch do anything.
 * The source sums must be started before stage_patch, which waits for them and reads the source
 * through their open file.
 */
#include "commands/pack/pack_patch.h"

#include "commands/pack/patch_plan.h"
#include "platform/files.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "platform/system_error.h"
#include "texts/command_texts.h"

namespace {

// The patch goes to its file through a buffer of this size.
constexpr std::size_t PATCH_BUFFER = std::size_t{1} << 16;

// What each file of the disc became in the new image, in the order stage_image gave them.
std::vector<RewrittenFile> rewritten_files(const DiscWork& disc,
                                           const std::vector<std::uint8_t>& new_first_bin,
                                           const ImageChanges& changes,
                                           std::vector<std::vector<Stretch>>& stretches) {
  // A file listed in changes.grown has moved, so its new sector is taken from there; the others
  // stay at their old extent.
  const auto extent_of = [&](const DiscFile* file) {
    for (const GrownPlace& g : changes.grown) {
      if (g.name == file->name) return g.to;
    }
    return file->extent_sector;
  };
  std::vector<RewrittenFile> files;
  // Each RewrittenFile keeps a pointer into `stretches`, so growing it must never move its
  // elements. Three archives and the index need at most four slots, all reserved here.
  stretches.reserve(disc.archives.size() + 1);
  if (disc.index_file != nullptr && new_first_bin != disc.first_bin) {
    const std::vector<Stretch>& s =
        stretches.emplace_back(stretches_against(disc.first_bin, new_first_bin));
    files.push_back({disc.index_file, static_cast<std::int64_t>(new_first_bin.size()),
                     extent_of(disc.index_file), &s});
  }
  for (const ArchiveWork& w : disc.archives) {
    if (w.packed.changed.empty()) continue;
    const std::vector<Stretch>& s = stretches.emplace_back(stretches_of(w.packed.rebuilt.spliced));
    files.push_back(
        {w.image_file, spliced_size(w.packed.rebuilt.spliced), extent_of(w.image_file), &s});
  }
  return files;
}

// The data track as the source has it and as the new image does.
PatchTracks tracks_of(const DiscImage& image, const ImageChanges& changes) {
  PatchTracks tracks{image.track, image.track};
  // A cooked track holds user data alone, so its sectors are SECTOR_SIZE long and nothing precedes
  // them. Otherwise the source layout stays, with a new sector count only when one is given.
  if (changes.cooked) {
    tracks.target = TrackLayout{TrackMode::Mode1Cooked, static_cast<std::int32_t>(SECTOR_SIZE), 0,
                                0, changes.track_sectors_after};
  } else if (changes.track_sectors_after > 0) {
    tracks.target.sector_count = changes.track_sectors_after;
  }
  return tracks;
}

}  // namespace

Result<void> check_patch_target(const PackRequest& request, const DiscWork& disc,
                                const std::string& new_cue_path) {
  for (const std::string& other :
       {request.image, new_cue_path, request.report, disc.image->path, disc.image->data_path}) {
    // Paths that were not given are empty and can't clash.
    if (other.empty()) continue;
    // Equal names clash even before either file exists; same_file is asked about names that
    // differ.
    if (request.patch == other || same_file(request.patch, other)) {
      return Error{ErrorCode::PatchTaken, request.patch, {.other = other}};
    }
  }
  return {};
}

Result<void> stage_patch(const PackRequest& request, const DiscWork& disc,
                         const std::vector<std::uint8_t>& new_first_bin,
                         const ImageChanges& changes, StagedImage& image, SourceSums& sums,
                         StagedPatch& patch) {
  const auto not_written = [&](std::string reason) {
    return Error{ErrorCode::PatchNotWritten, request.patch, {.reason = std::move(reason)}};
  };
  std::vector<std::vector<Stretch>> stretches;
  const std::vector<RewrittenFile> files = rewritten_files(disc, new_first_bin, changes, stretches);

  // This joins the summing thread, so the block sums, the CRC and the buffers it prepares are
  // complete before write_patch uses them.
  if (!finish_source_sums(sums)) {
    return not_written("'" + disc.image->data_path + "' can't be read to its end");
  }
  const InputFile& source = sums.file;
  InputFile target;
  if (!open_temporary_for_reading(image.files[0], target)) {
    return not_written(last_system_error());
  }
  const PatchTracks tracks = tracks_of(*disc.image, changes);
  const std::vector<PatchPiece> pieces =
      patch_plan(image.layout, rewritten_pieces(tracks, files), tracks);

  BufferedFile out{{}, nullptr, PATCH_BUFFER};
  std::vector<std::uint8_t> buffer(PATCH_BUFFER);
  // `out` only borrows this memory, so `buffer` must live until the flush below.
  out.buffer = buffer.data();
  std::string failure;
  if (!create_temporary_file(request.patch, out.file)) {
    failure = last_system_error();
  } else {
    ByteSink sink = file_sink(out);
    const PatchFailure written =
        write_patch(pieces, source, target, sums, sink, request.jobs, patch.facts);
    if (written == PatchFailure::SourceRead) {
      failure = "'" + disc.image->data_path + "' can't be read to its end";
    } else if (written == PatchFailure::TargetRead) {
      failure = "the new image can't be read back";
    } else if (written == PatchFailure::Write || !flush_buffered_file(out)) {
      failure = last_system_error();
    }
    if (failure.empty()) {
      patch.staged = true;
      // From here the caller's StagedPatch holds the file, to be committed or discarded.
      patch.file = out.file;
    } else {
      discard_output_file(out.file);
    }
  }
  // Only the target is closed here: the source belongs to `sums`, whose destructor closes it.
  close_input_file(target);
  if (!failure.empty()) return not_written(failure);
  return {};
}

void add_patch_to_set(StagedPatch& patch, const PackRequest& request, std::vector<SetFile>& set) {
  if (patch.staged) set.push_back({&patch.file, request.patch});
}

std::string patch_report(const PackRequest& request, const DiscWork& disc,
                         const StagedPatch& patch) {
  return pack_patch_line(request.patch, patch.facts.patch_size, disc.image->data_path,
                         patch.facts.source_size, patch.facts.source_crc32, request.image);
}

void discard_patch(StagedPatch& patch) {
  if (patch.staged) discard_output_file(patch.file);
  // Clearing the flag makes a second call do nothing.
  patch.staged = false;
}
