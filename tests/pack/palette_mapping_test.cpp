// From edited pixels to a palette and indices: the 5-bit rounding, the opacity rule, what counts
// as unchanged, and a mapping that keeps every original entry and index it can.
#include "pack/palette_mapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr Colour15 RED = 0x001F;
constexpr Colour15 GREEN = 0x03E0;
constexpr Colour15 BLUE = 0x7C00;
constexpr Colour15 WHITE = 0x7FFF;
constexpr Colour15 GREY = 0x4210;

void set_word(Picture& p, std::size_t k, std::uint32_t word) {
  p.palette[2 * k] = static_cast<std::uint8_t>(word >> 8);
  p.palette[2 * k + 1] = static_cast<std::uint8_t>(word);
}

// 4 x 2: red (entry 0, bit 15 set), green (1), red again (2, bit 15 clear); entry 3 is an
// unused blue with bit 15 set; the other entries are unused.
Picture small_original() {
  Picture p;
  p.width = 4;
  p.height = 2;
  for (std::size_t k = 0; k < 256; ++k) set_word(p, k, 0x1000 + k);
  set_word(p, 0, 0x8000 | RED);
  set_word(p, 1, GREEN);
  set_word(p, 2, RED);
  set_word(p, 3, 0x8000 | BLUE);
  p.indices = {0, 1, 2, 0, 1, 1, 0, 2};
  return p;
}

EditedColours colours_of(const Picture& p) {
  EditedColours out{p.width, p.height, {}};
  for (const std::uint8_t i : p.indices)
    out.colours.push_back(colour_of_word(palette_word(p.palette, i)));
  return out;
}

TEST(PaletteMapping, ChannelsRoundToFiveBitsAndEveryWrittenColourMapsBackToItself) {
  for (std::uint32_t v = 0; v < 32; ++v) EXPECT_EQ(channel_to_5bit(v * 8), v);
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {3, 0}, {4, 1}, {11, 1}, {12, 2}, {247, 31}, {251, 31}, {252, 31}, {255, 31}};
  for (const auto& [v, five] : cases) EXPECT_EQ(channel_to_5bit(v), five) << v;
}

TEST(PaletteMapping, APixelThatIsNotFullyOpaqueIsNamedByItsPosition) {
  std::vector<std::uint8_t> rgba(4 * 3 * 2, 255);
  rgba[4 * (1 * 3 + 2) + 3] = 254;
  EditedColours out;
  std::int32_t x = -1;
  std::int32_t y = -1;
  EXPECT_FALSE(quantise_pixels({3, 2, rgba}, out, x, y));
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 1);
  rgba[4 * (1 * 3 + 2) + 3] = 255;
  EXPECT_TRUE(quantise_pixels({3, 2, rgba}, out, x, y));
  EXPECT_EQ(out.colours, std::vector<Colour15>(6, WHITE));
}

TEST(PaletteMapping, FlattenedPixelsAreLaidOverTheOriginalIn8BitsThenRounded) {
  // Over small_original(): red, green, red, red / green, green, red, red.
  struct Case {
    const char* what;
    std::array<std::uint8_t, 4> rgba;
    std::size_t pixel;  // in the 4 x 2 picture
    Colour15 shown;
  };
  constexpr Colour15 PURPLE = 16 | 16 << 10;  // 124 each: half of 248, rounded down
  const Case cases[] = {
      {"fully clear shows the original exactly", {255, 255, 255, 0}, 0, RED},
      {"fully clear over green", {0, 0, 0, 0}, 5, GREEN},
      {"opaque shows itself", {0, 0, 248, 255}, 1, BLUE},
      {"half blue over red", {0, 0, 248, 128}, 2, PURPLE},
      {"half white over green", {255, 255, 255, 128}, 4, 16 | 31 << 5 | 16 << 10},
      {"almost clear white over red stays red", {255, 255, 255, 1}, 3, RED},
  };
  const Picture original = small_original();
  for (const Case& c : cases) {
    std::vector<std::uint8_t> rgba;
    for (const Colour15 o : colours_of(original).colours) {
      for (const std::uint32_t v : {(o & 31u) * 8, (o >> 5 & 31u) * 8, (o >> 10 & 31u) * 8}) {
        rgba.push_back(static_cast<std::uint8_t>(v));
      }
      rgba.push_back(255);
    }
    std::copy(c.rgba.begin(), c.rgba.end(),
              rgba.begin() + static_cast<std::ptrdiff_t>(4 * c.pixel));
    EditedColours out;
    std::int32_t x = -1;
    std::int32_t y = -1;
    ASSERT_TRUE(quantise_pixels({4, 2, rgba}, out, x, y, &original)) << c.what;
    std::vector<Colour15> expected = colours_of(original).colours;
    expected[c.pixel] = c.shown;
    EXPECT_EQ(out.colours, expected) << c.what;
    EXPECT_FALSE(quantise_pixels({4, 2, rgba}, out, x, y) && c.rgba[3] != 255)
        << c.what << ": refused without the original";
  }
}

TEST(PaletteMapping, AFlattenedPixelOutsideTheOriginalMustBeOpaque) {
  // 5 x 2 over the 4 x 2 original: the fifth column has nothing below it.
  std::vector<std::uint8_t> rgba(4 * 5 * 2, 255);
  rgba[4 * 2 + 3] = 0;  // (2, 0): over the original, fine
  const Picture original = small_original();
  EditedColours out;
  std::int32_t x = -1;
  std::int32_t y = -1;
  EXPECT_TRUE(quantise_pixels({5, 2, rgba}, out, x, y, &original));
  EXPECT_EQ(out.colours[2], RED);
  rgba[4 * (5 + 4) + 3] = 128;  // (4, 1)
  EXPECT_FALSE(quantise_pixels({5, 2, rgba}, out, x, y, &original));
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 1);
}

TEST(PaletteMapping, UnchangedMeansTheSameSizeAndTheSameColourAtFiveBits) {
  const Picture original = small_original();
  EditedColours same = colours_of(original);
  EXPECT_TRUE(shows_same_picture(original, same));
  // Bit 15 and the duplicate entries don't matter, only the colour shown.
  std::swap(same.colours[0], same.colours[2]);
  EXPECT_TRUE(shows_same_picture(original, same));
  EditedColours one_pixel = colours_of(original);
  one_pixel.colours[5] = GREY;
  EXPECT_FALSE(shows_same_picture(original, one_pixel));
  EditedColours wider = colours_of(original);
  wider.width = 8;
  wider.height = 1;
  EXPECT_FALSE(shows_same_picture(original, wider));
}

TEST(PaletteMapping, CountsEveryDistinctColour) {
  EditedColours many{257, 1, {}};
  for (Colour15 c = 0; c < 257; ++c) many.colours.push_back(static_cast<Colour15>(c * 97));
  EXPECT_EQ(count_colours(many), 257u);
  EXPECT_EQ(count_colours(colours_of(small_original())), 2u);
}

struct MappingCase {
  const char* what;
  std::int32_t width;  // of the edit; the original is 4 x 2
  std::vector<Colour15> colours;
  std::vector<std::uint8_t> indices;                         // expected
  std::vector<std::pair<std::size_t, std::uint32_t>> words;  // entries expected to change
};

TEST(PaletteMapping, KeepsEntriesAndIndicesAndGivesNewColoursFreeEntries) {
  const MappingCase cases[] = {
      {"a pixel takes an existing colour: the first entry of that colour, nothing else moves",
       4,
       {RED, RED, RED, RED, GREEN, GREEN, RED, RED},
       {0, 0, 2, 0, 1, 1, 0, 2},
       {}},
      {"a new colour takes the first entry no longer used and keeps its bit 15",
       4,
       {RED, GREEN, RED, RED, GREEN, GREEN, RED, WHITE},
       {0, 1, 2, 0, 1, 1, 0, 3},
       {{3, 0x8000 | WHITE}}},
      {"an entry whose colour is gone is free again",
       4,
       {RED, WHITE, RED, RED, WHITE, WHITE, RED, RED},
       {0, 1, 2, 0, 1, 1, 0, 2},
       {{1, WHITE}}},
      {"new colours in the order they appear, after the kept entries",
       4,
       {GREY, GREEN, WHITE, RED, GREEN, GREEN, RED, BLUE},
       {3, 1, 4, 0, 1, 1, 0, 5},
       {{3, 0x8000 | GREY}, {4, WHITE}, {5, BLUE}}},
      {"a wider picture: the pixels inside the old one keep their indices",
       5,
       {RED, GREEN, RED, RED, WHITE, GREEN, GREEN, RED, RED, WHITE},
       {0, 1, 2, 0, 3, 1, 1, 0, 2, 3},
       {{3, 0x8000 | WHITE}}},
  };
  const Picture original = small_original();
  for (const MappingCase& c : cases) {
    const EditedColours edited{c.width, 2, c.colours};
    const Picture mapped = map_to_palette(original, edited);
    EXPECT_EQ(mapped.width, c.width) << c.what;
    EXPECT_EQ(mapped.indices, c.indices) << c.what;
    for (std::size_t k = 0; k < 256; ++k) {
      std::uint32_t expected = palette_word(original.palette, k);
      for (const auto& [entry, word] : c.words) {
        if (entry == k) expected = word;
      }
      EXPECT_EQ(palette_word(mapped.palette, k), expected) << c.what << ", entry " << k;
    }
    EXPECT_EQ(colours_of(mapped).colours, c.colours) << c.what;
  }
}

TEST(PaletteMapping, ADuplicateEntryGivesUpItsPlaceWhenTheColoursNeedAll256) {
  // Entries 0 and 1 hold the same colour, and every entry is used: the first 256 pixels each
  // have an index of their own, the last row repeats entry 1. The edit keeps all 255 colours and
  // gives pixel 1 a new one: the 256 entries only suffice when entry 1 stops repeating entry 0.
  Picture original;
  original.width = 16;
  original.height = 17;
  for (std::size_t k = 0; k < 256; ++k) {
    set_word(original, k, 0x8000 | (k == 1 ? 0 : k * 3));
    original.indices.push_back(static_cast<std::uint8_t>(k));
  }
  original.indices.resize(16 * 17, 1);
  EditedColours edited = colours_of(original);
  edited.colours[1] = 0x0001;  // a colour that no entry holds
  ASSERT_EQ(count_colours(edited), 256u);
  const Picture mapped = map_to_palette(original, edited);
  EXPECT_EQ(colours_of(mapped).colours, edited.colours);
  EXPECT_EQ(mapped.indices[1], 1);
  EXPECT_EQ(palette_word(mapped.palette, 1), 0x8001u) << "the new colour, bit 15 kept";
  for (std::size_t p = 256; p < mapped.indices.size(); ++p) {
    EXPECT_EQ(mapped.indices[p], 0) << "the duplicate's pixels move to the first entry";
  }
  for (std::size_t k = 2; k < 256; ++k) EXPECT_EQ(mapped.indices[k], k);
}

}  // namespace
