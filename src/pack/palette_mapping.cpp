/*
 * Turns RGBA pixels into 5-bit colours, and those into a palette of 256 words with one index a
 * pixel, disturbing the original's entries as little as the new colours allow. quantise_pixels
 * comes first, since the other functions work on the EditedColours it fills. map_to_palette relies
 * on its caller having made sure of at most 256 colours; it settles which entries keep their
 * words, then walks the pixels and hands the other entries to new colours as they turn up.
 */
#include "pack/palette_mapping.h"

#include <array>
#include <bitset>
#include <cstring>
#include <memory>

namespace {

constexpr std::size_t ENTRIES = 256;
constexpr std::int16_t NO_ENTRY = -1;

}  // namespace

bool quantise_pixels(const RgbaPixels& pixels, EditedColours& out, std::int32_t& x, std::int32_t& y,
                     const Picture* under) {
  out.width = pixels.width;
  out.height = pixels.height;
  const auto width = static_cast<std::size_t>(pixels.width);
  const std::size_t count = width * static_cast<std::size_t>(pixels.height);
  out.colours.resize(count);
  for (std::size_t p = 0; p < count; ++p) {
    const std::uint8_t* px = pixels.rgba.data() + 4 * p;
    std::array<std::uint32_t, 3> rgb{px[0], px[1], px[2]};
    if (px[3] != 255) {
      const std::size_t at_x = p % width;
      const std::size_t at_y = p / width;
      if (under == nullptr || at_x >= static_cast<std::size_t>(under->width) ||
          at_y >= static_cast<std::size_t>(under->height)) {
        x = static_cast<std::int32_t>(at_x);
        y = static_cast<std::int32_t>(at_y);
        return false;
      }
      const std::uint8_t index =
          under->indices[at_y * static_cast<std::size_t>(under->width) + at_x];
      const Colour15 below = colour_of_word(palette_word(under->palette, index));
      const std::uint32_t alpha = px[3];
      for (std::size_t c = 0; c < 3; ++c) {
        const std::uint32_t back = (below >> (5 * c) & 31) * 8;
        // Adding 127 rounds to the nearest value: alpha 128 with 200 over 80 gives (25600 + 10160
        // + 127) / 255 = 140, which becomes 18 at 5 bits. With alpha 0 the result is exactly the
        // value below.
        rgb[c] = (alpha * rgb[c] + (255 - alpha) * back + 127) / 255;
      }
    }
    out.colours[p] = static_cast<Colour15>(channel_to_5bit(rgb[0]) | channel_to_5bit(rgb[1]) << 5 |
                                           channel_to_5bit(rgb[2]) << 10);
  }
  return true;
}

bool shows_same_picture(const Picture& original, const EditedColours& edited) {
  if (edited.width != original.width || edited.height != original.height) return false;
  std::array<Colour15, ENTRIES> shown{};
  for (std::size_t k = 0; k < ENTRIES; ++k) {
    shown[k] = colour_of_word(palette_word(original.palette, k));
  }
  for (std::size_t p = 0; p < edited.colours.size(); ++p) {
    // Colours are compared, not indices, so bit 15 of a palette word makes no difference here.
    if (shown[original.indices[p]] != edited.colours[p]) return false;
  }
  return true;
}

std::size_t count_colours(const EditedColours& edited) {
  // One bit for each possible colour, 4 KiB in all, kept on the heap rather than the stack.
  auto seen = std::make_unique<std::bitset<COLOUR15_COUNT>>();
  for (const Colour15 c : edited.colours) seen->set(c);
  return seen->count();
}

Picture map_to_palette(const Picture& original, const EditedColours& edited) {
  Picture out;
  out.width = edited.width;
  out.height = edited.height;
  std::memcpy(out.palette, original.palette, PALETTE_SIZE);
  out.indices.resize(edited.colours.size());

  auto present = std::make_unique<std::bitset<COLOUR15_COUNT>>();
  for (const Colour15 c : edited.colours) present->set(c);
  std::array<bool, ENTRIES> used{};
  for (const std::uint8_t index : original.indices) used[index] = true;

  // The entries that keep their word: used before, and their colour is still there. `holder`
  // gives, for each colour, the first such entry that holds it.
  std::array<Colour15, ENTRIES> colour{};
  std::array<bool, ENTRIES> kept{};
  std::vector<std::int16_t> holder(COLOUR15_COUNT, NO_ENTRY);
  std::size_t kept_count = 0;
  for (std::size_t k = 0; k < ENTRIES; ++k) {
    colour[k] = colour_of_word(palette_word(original.palette, k));
    kept[k] = used[k] && present->test(colour[k]);
    if (!kept[k]) continue;
    ++kept_count;
    if (holder[colour[k]] == NO_ENTRY) holder[colour[k]] = static_cast<std::int16_t>(k);
  }
  std::size_t held = 0;
  for (std::size_t k = 0; k < ENTRIES; ++k)
    held += kept[k] && holder[colour[k]] == static_cast<std::int16_t>(k);
  // The edit's colours that no kept entry holds. With 250 kept entries, two of them alike, 249
  // colours are held; an edit of 256 colours that includes those needs 7 places but finds 6 free,
  // so one duplicate must go.
  const std::size_t needed = present->count() - held;
  // Two kept entries of one colour take two places; when the new colours need them, the later
  // one gives its place up and its pixels take the first entry of that colour.
  for (std::size_t k = ENTRIES; k-- > 0 && ENTRIES - kept_count < needed;) {
    // Only later duplicates are dropped; the first entry of a colour stays its holder, so no
    // colour loses its place.
    if (kept[k] && holder[colour[k]] != static_cast<std::int16_t>(k)) {
      kept[k] = false;
      --kept_count;
    }
  }

  std::size_t next_free = 0;
  // Recording the new holder lets later pixels of this colour share the entry. Only the colour
  // bits are replaced: a stored 0x8421 that takes colour 0x001F becomes 0x801F.
  const auto take_free_entry = [&](Colour15 c) {
    while (next_free < ENTRIES && kept[next_free]) ++next_free;
    if (next_free == ENTRIES) return std::uint8_t{0};  // more than 256 colours: not called so
    const std::size_t k = next_free++;
    const std::uint32_t word = (palette_word(original.palette, k) & 0x8000) | c;
    out.palette[2 * k] = static_cast<std::uint8_t>(word >> 8);
    out.palette[2 * k + 1] = static_cast<std::uint8_t>(word);
    holder[c] = static_cast<std::int16_t>(k);
    return static_cast<std::uint8_t>(k);
  };

  const auto width = static_cast<std::size_t>(edited.width);
  for (std::size_t p = 0; p < edited.colours.size(); ++p) {
    const Colour15 c = edited.colours[p];
    const std::size_t x = p % width;
    const std::size_t y = p / width;
    if (x < static_cast<std::size_t>(original.width) &&
        y < static_cast<std::size_t>(original.height)) {
      const std::uint8_t before =
          original.indices[y * static_cast<std::size_t>(original.width) + x];
      // The kept test matters even when the colour matches: a duplicate that gave up its place may
      // have been rewritten with another colour, while colour[before] still holds the old one.
      if (kept[before] && colour[before] == c) {
        out.indices[p] = before;
        continue;
      }
    }
    out.indices[p] =
        holder[c] != NO_ENTRY ? static_cast<std::uint8_t>(holder[c]) : take_free_entry(c);
  }
  return out;
}
