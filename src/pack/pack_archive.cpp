/*
 * Decides edit by edit whether a picture changed, encodes the changed ones as new records and
 * hands those to rebuild_archive. pack_archive runs examine_edit on several threads, each call
 * filling its own slot, and rebuild_with then goes through the slots in edit order on the calling
 * thread, so neither the order of the records nor the error reported depends on thread timing.
 * Edits that change nothing leave no record, and when no record is left the rebuild is skipped.
 */
#include "pack/pack_archive.h"

#include <algorithm>
#include <memory>

#include "codec/span_chain_format.h"
#include "pack/parallel.h"
#include "pack/reencode.h"

namespace {

// A record holds width and height in 16 bits, and the decoder's mask buffer one marker a pixel
// and one more.
bool too_many_pixels(const EditedColours& edited) {
  return edited.width > MAX_SIDE || edited.height > MAX_SIDE ||
         static_cast<std::size_t>(edited.width) * static_cast<std::size_t>(edited.height) >=
             MASK_SIZE;
}

constexpr std::size_t MAX_COLOURS = 256;

}  // namespace

Result<ExaminedEdit> examine_edit(const PictureEdit& edit, const ByteSource& original,
                                  const WalkedArchive& walked, const PackOptions& options,
                                  RunState& state) {
  ExaminedEdit out;
  const WalkedPicture& found = walked.pictures[edit.picture];
  std::vector<std::uint8_t> record;
  if (!read_record(original, found, record)) return Error{ErrorCode::RecordNotRead, edit.name};
  Picture before;
  // A picture that doesn't decode was never extracted; the caller passes none.
  if (!decode_to_picture(state, record, before)) return out;
  EditedColours colours;
  std::int32_t x = 0;
  std::int32_t y = 0;
  if (!quantise_pixels(edit.pixels, colours, x, y, options.flatten ? &before : nullptr)) {
    return Error{ErrorCode::NotOpaque, edit.file, {.x = x, .y = y}};
  }
  // An edit that shows the original picture returns here, ahead of the limits below, so none of
  // them can refuse it; a different size already counts as a change.
  if (shows_same_picture(before, colours)) return out;
  if (!options.allow_resize && (colours.width != before.width || colours.height != before.height)) {
    return Error{ErrorCode::SizeChanged,
                 edit.file,
                 {.width = colours.width,
                  .height = colours.height,
                  .original_width = before.width,
                  .original_height = before.height}};
  }
  if (too_many_pixels(colours)) {
    return Error{
        ErrorCode::TooManyPixels, edit.file, {.width = colours.width, .height = colours.height}};
  }
  // Colours are counted at 5 bits a channel, so the channel values 8 and 11, which both become 1,
  // count as one.
  const std::size_t count = count_colours(colours);
  if (count > MAX_COLOURS && !options.reduce_colours) {
    return Error{
        ErrorCode::TooManyColours, edit.file, {.colours = static_cast<std::int64_t>(count)}};
  }
  out.changed = true;
  out.picture.picture = edit.picture;
  out.picture.colours = count;
  out.picture.size_before = record.size();
  Picture edited;
  if (count > MAX_COLOURS) {
    ReducedPicture reduced = reduce_colours(before, colours, {.dither = options.dither});
    edited = std::move(reduced.picture);
    out.picture.colours = reduced.colours_after;
    out.picture.reduced_from = reduced.colours_before;
    out.picture.mean_error = reduced.mean_error;
  } else {
    edited = map_to_palette(before, colours);
  }
  // Taken from the palette and indices about to be encoded, after any reduction, so it describes
  // what the new record has to show rather than the edit's own pixels.
  out.picture.edited = digest_of(edited);
  out.record.unit = found.unit;
  out.record.item = found.item;
  out.record.name = edit.name;
  Result<std::vector<std::uint8_t>> encoded = reencode(edited, record, state, edit.name);
  if (!encoded) return encoded.error();
  out.record.bytes = std::move(*encoded);
  out.record.length = out.record.bytes.size();
  out.picture.size_after = out.record.bytes.size();
  return out;
}

Result<PackedArchive> rebuild_with(const CatalogueRow& row, const IndexBlock& index,
                                   const ByteSource& original, const WalkedArchive& walked,
                                   std::vector<Result<ExaminedEdit>> examined) {
  PackedArchive packed;
  std::vector<NewRecord> records;
  // packed.changed and records grow together, so entry i of both is the same picture; the
  // placements are matched by that position below.
  for (Result<ExaminedEdit>& e : examined) {
    if (!e) return std::move(e.error());
    if (!e->changed) continue;
    packed.changed.push_back(std::move(e->picture));
    records.push_back(std::move(e->record));
  }
  if (records.empty()) return packed;
  Result<RebuiltArchive> rebuilt = rebuild_archive(row, index, original, walked.layout, records);
  if (!rebuilt) return std::move(rebuilt.error());
  packed.rebuilt = std::move(*rebuilt);
  for (std::size_t i = 0; i < packed.changed.size(); ++i) {
    if (i < packed.rebuilt.placements.size()) {
      packed.changed[i].placement = packed.rebuilt.placements[i];
    }
  }
  return packed;
}

Result<PackedArchive> pack_archive(const CatalogueRow& row, const IndexBlock& index,
                                   const ByteSource& original, const WalkedArchive& walked,
                                   const std::vector<PictureEdit>& edits,
                                   const PackOptions& options) {
  // At least one job even with no edits, and no more jobs than edits: 8 jobs for 3 edits gives 3.
  const std::size_t jobs = std::max<std::size_t>(1, std::min(options.jobs, edits.size()));
  std::vector<std::unique_ptr<DecodeSpace>> spaces;
  // Each worker gets a space of its own, because examine_edit decodes in the buffers of the state
  // it is given.
  for (std::size_t w = 0; w < jobs; ++w) spaces.push_back(std::make_unique<DecodeSpace>());
  // Sized before the threads start, so each call assigns a separate element and the vector never
  // reallocates under them.
  std::vector<Result<ExaminedEdit>> examined(edits.size());
  for_each_index(edits.size(), jobs, [&](std::size_t i, std::size_t worker) {
    examined[i] = examine_edit(edits[i], original, walked, options, spaces[worker]->state);
  });
  return rebuild_with(row, index, original, walked, std::move(examined));
}

// The pairs point into packed.changed, so packed has to outlive them and that vector must not grow
// meanwhile.
std::vector<std::pair<std::size_t, const PictureDigest*>> expected_changes(
    const PackedArchive& packed) {
  std::vector<std::pair<std::size_t, const PictureDigest*>> pairs;
  for (const ChangedPicture& c : packed.changed) pairs.emplace_back(c.picture, &c.edited);
  return pairs;
}
