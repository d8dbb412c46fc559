// The quantizer on the kinds of picture translators edit: each result keeps every untouched
// pixel and kept entry, reports what it shows (the fuzz target's own check), and stays close to
// the edit.
#include "pack/colour_reduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "harness/reduction_check.h"

namespace {

constexpr std::int32_t WIDTH = 160;
constexpr std::int32_t HEIGHT = 72;

struct Rgb8 {
  double r = 0;
  double g = 0;
  double b = 0;
};

Colour15 colour15(const Rgb8& c) {
  const auto five = [](double v) {
    return channel_to_5bit(static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0)));
  };
  return static_cast<Colour15>(five(c.r) | five(c.g) << 5 | five(c.b) << 10);
}

Rgb8 rgb8(Colour15 c) { return {(c & 31) * 8.0, (c >> 5 & 31) * 8.0, (c >> 10 & 31) * 8.0}; }

Rgb8 mix(const Rgb8& a, const Rgb8& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// An original of `entries` entries, entry k showing colour(k) and every other one with bit 15
// set; pixel (x, y) shows entry index(x, y).
Picture original_of(std::size_t entries, const std::function<Colour15(std::size_t)>& colour,
                    const std::function<std::size_t(int, int)>& index) {
  Picture p;
  p.width = WIDTH;
  p.height = HEIGHT;
  for (std::size_t k = 0; k < 256; ++k) {
    const std::uint32_t word = (k % 2 == 1 ? 0x8000u : 0u) | (k < entries ? colour(k) : 0x1234);
    p.palette[2 * k] = static_cast<std::uint8_t>(word >> 8);
    p.palette[2 * k + 1] = static_cast<std::uint8_t>(word);
  }
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 0; x < WIDTH; ++x) p.indices.push_back(static_cast<std::uint8_t>(index(x, y)));
  }
  return p;
}

// The original's pixels, with `paint` drawn over the pixels where it gives a colour.
EditedColours edit_of(const Picture& original,
                      const std::function<bool(int, int, const Rgb8& under, Rgb8& out)>& paint) {
  EditedColours e{original.width, original.height, {}};
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 0; x < WIDTH; ++x) {
      const Colour15 under = colour_of_word(palette_word(
          original.palette, original.indices[static_cast<std::size_t>(y) * WIDTH + x]));
      Rgb8 out;
      e.colours.push_back(paint(x, y, rgb8(under), out) ? colour15(out) : under);
    }
  }
  return e;
}

// How much of a pixel anti-aliased strokes cover: a soft band along curves, 0 to 1.
double coverage(int x, int y) {
  const double s = std::sin(x * 0.45) * 6 + std::cos(x * 0.13) * 9 + 36 - y;
  return std::clamp(1.6 - std::abs(s) / 5, 0.0, 1.0);
}

// A caption: white text with a dark edge, anti-aliased, over whatever is below.
bool caption(int x, int y, const Rgb8& under, Rgb8& out) {
  const double c = coverage(x, y);
  if (x < 8 || x > WIDTH - 8 || c <= 0) return false;
  const Rgb8 face = mix({255, 235, 110}, {120, 230, 255}, static_cast<double>(x) / WIDTH);
  const Rgb8 ink = mix({20, 10, 40}, face, std::min(1.0, c * 1.3));
  out = mix(under, ink, std::min(1.0, c * 1.8));
  return true;
}

Colour15 graded(std::size_t k, std::size_t of) {
  const double t = static_cast<double>(k) / static_cast<double>(of);
  return colour15(mix({10, 30, 90}, {200, 120, 60}, t));
}

// Smooth noise from a few waves, like the soft texture of a photograph.
Rgb8 photo(int x, int y) {
  const double a = std::sin(x * 0.11 + y * 0.07) + std::sin(x * 0.031 - y * 0.17) * 0.7;
  const double b = std::cos(x * 0.05 + y * 0.21) + std::sin((x + y) * 0.013) * 0.8;
  return {120 + 60 * a + 20 * b, 110 + 40 * b - 25 * a, 90 + 35 * (a + b)};
}

struct Kind {
  std::string what;
  Picture original;
  EditedColours edited;
  double most_error;  // the mean error without dithering may be at most this (a quarter above
                      // what the method gives)
};

std::vector<Kind> kinds() {
  std::vector<Kind> k;
  {
    // The background in 64 bands; the caption takes on every band's colour at its edges.
    Picture o = original_of(
        64, [](std::size_t i) { return graded(i, 64); },
        [](int, int y) { return static_cast<std::size_t>(y * 64 / HEIGHT); });
    EditedColours e = edit_of(o, caption);
    k.push_back({"an anti-aliased caption over a graded background", o, e, 0.3});
  }
  {
    Picture o = original_of(
        40, [](std::size_t i) { return graded(i, 40); },
        [](int x, int y) { return static_cast<std::size_t>((x / 8 + y / 8) % 40); });
    EditedColours e = edit_of(o, [](int x, int y, const Rgb8&, Rgb8& out) {
      if (x >= WIDTH / 2) return false;
      out = {x * 3.2, y * 3.5, 255 - x * 1.5 - y};
      return true;
    });
    k.push_back({"a gradient over half of the picture", o, e, 1.1});
  }
  {
    // The original a posterized photograph; the edit paints it in full colour over a region.
    Picture o = original_of(
        200, [](std::size_t i) { return static_cast<Colour15>(i * 163 % 32768); },
        [](int x, int y) {
          const Rgb8 c = photo(x, y);
          return static_cast<std::size_t>(c.r + c.g * 3 + c.b) % 200;
        });
    EditedColours e = edit_of(o, [](int x, int y, const Rgb8&, Rgb8& out) {
      if (x < 30 || y < 10 || x > 140) return false;
      out = photo(x, y);
      return true;
    });
    k.push_back({"a photo-like background", o, e, 1.3});
  }
  {
    // Every entry used, in every row: the caption may only take colours the picture has.
    Picture o = original_of(
        256, [](std::size_t i) { return static_cast<Colour15>(i * 127 + 5); },
        [](int x, int y) { return static_cast<std::size_t>(x + y * 3) % 256; });
    EditedColours e = edit_of(o, caption);
    k.push_back({"an original using all 256 entries", o, e, 3.2});
  }
  {
    Picture o = original_of(
        12, [](std::size_t i) { return graded(i, 12); },
        [](int x, int y) { return static_cast<std::size_t>((x / 14 + y / 7) % 12); });
    EditedColours e = edit_of(o, caption);
    k.push_back({"an original using 12 entries", o, e, 0.3});
  }
  return k;
}

TEST(ColourReduction, KeepsUntouchedPixelsAndKeptEntriesAndReportsWhatItShows) {
  for (const Kind& kind : kinds()) {
    ASSERT_GT(count_colours(kind.edited), 256u) << kind.what << ": the case must need reducing";
    for (const bool dither : {false, true}) {
      const ReduceOptions options{.dither = dither};
      const ReducedPicture reduced = reduce_colours(kind.original, kind.edited, options);
      EXPECT_EQ(check_reduction(kind.original, kind.edited, options, reduced), "")
          << kind.what << (dither ? ", dithered" : "");
      EXPECT_LE(reduced.colours_after, 256u) << kind.what;
      if (!dither) {
        EXPECT_LE(reduced.mean_error, kind.most_error) << kind.what;
        EXPECT_GT(reduced.mean_error, 0) << kind.what << ": more colours than entries";
      }
    }
  }
}

TEST(ColourReduction, DitheringSpreadsErrorOverTheNewPixelsOnly) {
  // A wide gradient in a band: dithered, its mean colour over each column stays closer to the
  // edit's than without; the pixels around it are untouched either way (the check).
  const Picture o = original_of(
      256, [](std::size_t i) { return static_cast<Colour15>(i * 127 + 5); },
      [](int x, int y) { return static_cast<std::size_t>(x + y * 3) % 256; });
  const EditedColours e = edit_of(o, [](int x, int y, const Rgb8&, Rgb8& out) {
    if (y < 20 || y >= 52) return false;
    out = {x * 1.6, 40.0 + y, 200.0 - x};
    return true;
  });
  const auto column_drift = [&](const ReducedPicture& r) {
    double drift = 0;
    for (int x = 0; x < WIDTH; ++x) {
      double want = 0;
      double got = 0;
      for (int y = 20; y < 52; ++y) {
        const std::size_t p = static_cast<std::size_t>(y) * WIDTH + x;
        want += e.colours[p] & 31;
        got += colour_of_word(palette_word(r.picture.palette, r.picture.indices[p])) & 31;
      }
      drift += std::abs(want - got) / 32;
    }
    return drift / WIDTH;
  };
  const ReducedPicture plain = reduce_colours(o, e, {.dither = false});
  const ReducedPicture dithered = reduce_colours(o, e, {.dither = true});
  EXPECT_EQ(check_reduction(o, e, {.dither = true}, dithered), "");
  EXPECT_LT(column_drift(dithered), column_drift(plain) * 0.5);
}

}  // namespace
