#include "pack/pack_archive.h"

#include "pack/reencode.h"

namespace {

// A record holds width and height in 16 bits, and the decoder's mask buffer one marker a pixel
// and one more.
bool too_many_pixels(const EditedColours& edited) {
  return edited.width > 65535 || edited.height > 65535 ||
         static_cast<std::size_t>(edited.width) * static_cast<std::size_t>(edited.height) >=
             MASK_SIZE;
}

constexpr std::size_t MAX_COLOURS = 256;

}  // namespace

PackedArchive pack_archive(const CatalogueRow& row, const IndexBlock& index,
                           std::span<const std::uint8_t> original, const WalkedArchive& walked,
                           const std::vector<PictureEdit>& edits, const PackOptions& options,
                           RunState& state) {
  PackedArchive packed;
  std::vector<NewRecord> records;
  Picture before;
  EditedColours colours;
  for (const PictureEdit& edit : edits) {
    const WalkedPicture& found = walked.pictures[edit.picture];
    const std::span<const std::uint8_t> record = record_of(original, found);
    // A picture that doesn't decode was never extracted; the caller passes none.
    if (decode_to_picture(state, record, before) != DecodeError::None) continue;
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (!quantise_pixels(edit.pixels, colours, x, y)) {
      packed.failure = PackFailure{PackProblem::NotOpaque, edit.file, {x, y, 0, 0}};
      return packed;
    }
    if (shows_same_picture(before, colours)) continue;
    if (!options.allow_resize &&
        (colours.width != before.width || colours.height != before.height)) {
      packed.failure = PackFailure{PackProblem::SizeChanged,
                                   edit.file,
                                   {colours.width, colours.height, before.width, before.height}};
      return packed;
    }
    if (too_many_pixels(colours)) {
      packed.failure =
          PackFailure{PackProblem::TooManyPixels, edit.file, {colours.width, colours.height, 0, 0}};
      return packed;
    }
    const std::size_t count = count_colours(colours);
    if (count > MAX_COLOURS) {
      packed.failure = PackFailure{
          PackProblem::TooManyColours, edit.file, {static_cast<std::int64_t>(count), 0, 0, 0}};
      return packed;
    }
    ChangedPicture changed;
    changed.picture = edit.picture;
    changed.colours = count;
    changed.size_before = record.size();
    changed.edited = map_to_palette(before, colours);
    NewRecord& made = records.emplace_back();
    made.unit = found.unit;
    made.item = found.item;
    made.name = edit.name;
    if (PackOutcome failure = reencode(changed.edited, record, state, edit.name, made.bytes)) {
      packed.failure = failure;
      return packed;
    }
    changed.size_after = made.bytes.size();
    packed.changed.push_back(std::move(changed));
  }
  if (records.empty()) return packed;
  packed.rebuilt = rebuild_archive(row, index, original, walked.layout, records);
  packed.failure = packed.rebuilt.failure;
  for (std::size_t i = 0; i < packed.changed.size(); ++i) {
    if (i < packed.rebuilt.placements.size()) {
      packed.changed[i].placement = packed.rebuilt.placements[i];
    }
  }
  return packed;
}

std::vector<std::pair<std::size_t, const Picture*>> expected_changes(const PackedArchive& packed) {
  std::vector<std::pair<std::size_t, const Picture*>> pairs;
  for (const ChangedPicture& c : packed.changed) pairs.emplace_back(c.picture, &c.edited);
  return pairs;
}
