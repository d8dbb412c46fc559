// The input chooses an archive of the small sample disc, whose SSCG entries include some that
// share records (first byte), and up to four edits, each 12 bytes: the picture (2 bytes), the
// kind of edit, a rectangle (x, y, width, height as shares of the picture), three colour bytes
// and, for a resize, two size bytes. Whatever the edits, pack
// either refuses them for a rule or a limit of the format, or rebuilds an archive that the
// walker and the decoder read back as: every edited picture with exactly its new colours, every
// other one exactly as before, and a 1ST.BIN changed only in the moved table entries.
#include "harness/pack_check.h"

#include <algorithm>
#include <span>
#include <vector>

#include "base/big_endian.h"
#include "base/memory_source.h"
#include "disc.h"
#include "pack/pack_archive.h"
#include "pack/reencode.h"
#include "pack/verify.h"
#include "support/rgba_picture.h"

namespace {

constexpr std::size_t EDIT_BYTES = 12;
constexpr std::size_t MOST_EDITS = 4;

struct SampleDisc {
  Disc disc = build_disc(Scale::Small, 1, /*shared_records=*/true);
  std::vector<std::uint8_t> first_bin;
  IndexBlock index{};
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(PIXELS_SIZE);
  std::vector<std::uint8_t> mask = std::vector<std::uint8_t>(MASK_SIZE);
  std::vector<std::uint8_t> other_pixels = std::vector<std::uint8_t>(PIXELS_SIZE);
  std::vector<std::uint8_t> other_mask = std::vector<std::uint8_t>(MASK_SIZE);
  RunState a;
  RunState b;

  SampleDisc() {
    first_bin = disc.files[0].bytes;  // 1ST.BIN comes first
    const std::span<const std::uint8_t> view(first_bin);
    (void)load_index_block(memory_source(view), index);
    a.pixels = pixels.data();
    a.mask = mask.data();
    b.pixels = other_pixels.data();
    b.mask = other_mask.data();
  }
};

SampleDisc& sample() {
  static SampleDisc* disc = new SampleDisc;
  return *disc;
}

// Applies one edit of EDIT_BYTES bytes to `rgba`.
void edit(Rgba& rgba, const std::uint8_t* e) {
  const std::uint8_t kind = e[2] % 4;
  if (kind == 3) {  // another size, the old picture tiled over it
    const std::int32_t width = 1 + (e[10] * 3) % 700;
    const std::int32_t height = 1 + (e[11] * 3) % 400;
    Rgba resized{width, height, std::vector<std::uint8_t>(4 * std::size_t(width) * height)};
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x) {
        const std::size_t from = 4 * (std::size_t(y % rgba.height) * rgba.width + x % rgba.width);
        std::copy_n(
            rgba.bytes.begin() + static_cast<std::ptrdiff_t>(from), 4,
            resized.bytes.begin() + static_cast<std::ptrdiff_t>(4 * (std::size_t(y) * width + x)));
      }
    }
    rgba = std::move(resized);
  }
  const std::int32_t x0 = e[3] * rgba.width / 256;
  const std::int32_t y0 = e[4] * rgba.height / 256;
  const std::int32_t x1 = std::min(rgba.width, x0 + 1 + e[5] * rgba.width / 256);
  const std::int32_t y1 = std::min(rgba.height, y0 + 1 + e[6] * rgba.height / 256);
  std::uint8_t colour[4] = {e[7], e[8], e[9], 255};
  if (kind == 1) {  // a colour the picture has
    const std::size_t at = 4 * (std::size_t(e[8] % rgba.height) * rgba.width + e[7] % rgba.width);
    std::copy_n(rgba.bytes.begin() + static_cast<std::ptrdiff_t>(at), 4, colour);
  }
  std::uint32_t state = e[8] * 256u + e[9];
  for (std::int32_t y = y0; y < y1; ++y) {
    for (std::int32_t x = x0; x < x1; ++x) {
      std::uint8_t* px = rgba.bytes.data() + 4 * (std::size_t(y) * rgba.width + x);
      if (kind == 2) {  // noise of up to 256 * e[7] colours
        state = state * 1664525u + 1013904223u;
        const std::uint32_t c = (state >> 8) % (256u * (e[7] % 4 + 1));
        px[0] = static_cast<std::uint8_t>(c);
        px[1] = static_cast<std::uint8_t>(c >> 3);
        px[2] = static_cast<std::uint8_t>(c >> 5);
        px[3] = 255;
      } else {
        std::copy_n(colour, 4, px);
      }
    }
  }
}

bool expected_refusal(ErrorCode code) {
  switch (code) {
    case ErrorCode::TooManyColours:
    case ErrorCode::TooManyPixels:
    case ErrorCode::RecordTooLong:
    case ErrorCode::BundleTooLong:
    case ErrorCode::ItemTooLong:
    case ErrorCode::ArchiveTooLong:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string check_pack(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return {};
  SampleDisc& s = sample();
  const std::size_t archive = 1 + data[0] % CATALOGUE.size();
  const CatalogueRow& row = CATALOGUE[archive - 1];
  const std::vector<std::uint8_t>& original = s.disc.files[archive].bytes;
  const std::span<const std::uint8_t> original_view(original);
  const ByteSource original_source = memory_source(original_view);
  const WalkedArchive walked = walk_source(row, s.index, original_source);
  if (walked.pictures.empty()) return {};

  std::vector<Rgba> pictures;
  std::vector<std::size_t> which;
  for (std::size_t k = 0; k < MOST_EDITS && 1 + (k + 1) * EDIT_BYTES <= size; ++k) {
    const std::uint8_t* e = data + 1 + k * EDIT_BYTES;
    const std::size_t picture = (std::size_t{e[0]} << 8 | e[1]) % walked.pictures.size();
    Picture before;
    if (!decode_to_picture(s.a, record_of(original, walked.pictures[picture]), before)) {
      continue;
    }
    // A picture edited twice: the later edit builds on the earlier one.
    const auto earlier = std::find(which.begin(), which.end(), picture);
    Rgba& rgba = earlier == which.end() ? pictures.emplace_back(rgba_of(before))
                                        : pictures[std::size_t(earlier - which.begin())];
    if (earlier == which.end()) which.push_back(picture);
    edit(rgba, e);
  }
  std::vector<PictureEdit> edits;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    edits.push_back({which[i],
                     walked.pictures[which[i]].stem,
                     walked.pictures[which[i]].stem,
                     {pictures[i].width, pictures[i].height, pictures[i].bytes}});
  }
  const Result<PackedArchive> result =
      pack_archive(row, s.index, original_source, walked, edits, {.allow_resize = true, .jobs = 1});
  if (!result) {
    if (expected_refusal(result.error().code)) return {};
    return "pack refused " + result.error().subject + " for no rule of the format (code " +
           std::to_string(static_cast<int>(result.error().code)) + ")";
  }
  const PackedArchive& packed = *result;
  if (packed.changed.empty()) return {};

  // 1ST.BIN with the moved entries, loaded as the tool loads it; the rebuilt archive read back.
  std::vector<std::uint8_t> first_bin = s.first_bin;
  for (const TableWrite& w : packed.rebuilt.table) {
    if (w.block_offset < row.table_first || w.block_offset > row.table_end) {
      return "a table write outside the archive's table";
    }
    // The converter reads the PORT table's closing entry with 100 as its low byte.
    if (w.block_offset + 1 == static_cast<std::int32_t>(INDEX_FIXUP_OFFSET) &&
        (w.sector & 0xFF) != INDEX_FIXUP_VALUE) {
      return "the PORT bundle ends at a sector whose low byte is not the one the converter reads";
    }
    write_be16(first_bin.data() + INDEX_BLOCK_OFFSET + w.block_offset, w.sector);
  }
  IndexBlock index;
  const std::span<const std::uint8_t> view(first_bin);
  (void)load_index_block(memory_source(view), index);
  // Whole, every record read and compared; and as pack verifies it, through the splicing.
  std::vector<std::uint8_t> rebuilt;
  if (!read_spliced(original_source, packed.rebuilt.spliced, rebuilt)) {
    return "the rebuilt archive can't be read whole";
  }
  const std::span<const std::uint8_t> rebuilt_view(rebuilt);
  const ByteSource rebuilt_bytes = memory_source(rebuilt_view);
  // The changed pictures, as the rebuilt archive gives them, show the edited colours.
  const WalkedArchive now = walk_source(row, index, rebuilt_bytes);
  if (now.pictures.size() != walked.pictures.size()) return "the rebuilt archive lost pictures";
  for (const ChangedPicture& c : packed.changed) {
    std::vector<std::uint8_t> record;
    Picture shown;
    if (!read_record(rebuilt_bytes, now.pictures[c.picture], record) ||
        !decode_to_picture(s.a, record, shown)) {
      return "a changed picture of the rebuilt archive can't be decoded: " +
             walked.pictures[c.picture].stem;
    }
    const std::size_t i =
        std::size_t(std::find(which.begin(), which.end(), c.picture) - which.begin());
    EditedColours edited;
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (!quantise_pixels({pictures[i].width, pictures[i].height, pictures[i].bytes}, edited, x,
                         y)) {
      return "an opaque edit was not taken as opaque";
    }
    for (std::size_t p = 0; p < edited.colours.size(); ++p) {
      if (colour_of_word(palette_word(shown.palette, shown.indices[p])) != edited.colours[p]) {
        return "the new palette and indices do not show the edited colours of " +
               walked.pictures[c.picture].stem;
      }
    }
  }
  if (const Result<void> verified =
          verify_archive(row, {s.index, original_source}, walked, {index, rebuilt_bytes}, nullptr,
                         expected_changes(packed), s.a, s.b);
      !verified) {
    return "the rebuilt archive does not read back: " + verified.error().subject;
  }
  const SplicedView spliced = spliced_view(original_source, packed.rebuilt.spliced);
  const ByteSource spliced_bytes = spliced_source(spliced);
  if (const Result<void> verified =
          verify_archive(row, {s.index, original_source}, walked, {index, spliced_bytes}, &spliced,
                         expected_changes(packed), s.a, s.b);
      !verified) {
    return "the rebuilt archive does not verify through its splicing: " + verified.error().subject;
  }
  return {};
}
