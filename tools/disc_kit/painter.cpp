/*
 * Draws a picture as 8-bit palette indices on a canvas and returns it with its palette packed into
 * big-endian colour words. Each scene painter first fills the palette, then lays a gradient over
 * the whole canvas and draws on top of it, later pixels replacing earlier ones. Shapes choose a
 * ramp and a brightness level instead of a colour, so recolouring a ramp recolours what is drawn
 * with it. The random draws come from the caller's generator, so adding, dropping or reordering
 * one changes the picture that a seed gives.
 */
#include "disc_kit/painter.h"

#include <algorithm>
#include <vector>

#include "base/big_endian.h"
#include "disc_kit/font.h"

namespace {

// Palette plan: which indices hold which ramp.
constexpr int BACKGROUND = 0;  // 64 levels
constexpr int BACKGROUND_LEVELS = 64;
// The blocks adjoin and fill the palette exactly: 64 + 8 * 16 = 192, then 16, 16 and 32 more
// entries reach 256. Changing one size means moving the blocks after it.
constexpr int SHAPES = 64;  // 8 ramps of 16 levels
constexpr int SHAPE_LEVELS = 16;
constexpr int SHAPE_RAMPS = 8;
constexpr int TEXT_FILL = 192;    // 16 levels
constexpr int TEXT_SHADOW = 208;  // 16 levels
constexpr int GREYS = 224;        // 32 levels, black to white

struct Rgb {
  int r, g, b;  // 5-bit channels, 0 to 31
};

constexpr Rgb HUES[] = {{31, 6, 6},  {31, 16, 4}, {30, 27, 6}, {16, 29, 6},
                        {6, 26, 10}, {4, 24, 22}, {6, 24, 30}, {8, 16, 31},
                        {8, 8, 28},  {18, 8, 28}, {28, 8, 24}, {31, 12, 18}};
constexpr int HUE_COUNT = sizeof HUES / sizeof HUES[0];

// Square root rounded down, found bit by bit from the top, so no floating-point rounding can
// differ between machines. For v = 10 the first useful bit is 4: it fits, leaving 6 and x = 4;
// then 4 + 1 fits, leaving 1 and x = 3, the result.
int isqrt(std::int64_t v) {
  if (v <= 0) return 0;
  std::int64_t x = 0;
  std::int64_t bit = std::int64_t{1} << 62;
  while (bit > v) bit >>= 2;
  while (bit != 0) {
    if (v >= x + bit) {
      v -= x + bit;
      x = (x >> 1) + bit;
    } else {
      x >>= 1;
    }
    bit >>= 2;
  }
  return static_cast<int>(x);
}

Rgb mix(Rgb a, Rgb b, int t, int scale) {
  return {a.r + (b.r - a.r) * t / scale, a.g + (b.g - a.g) * t / scale,
          a.b + (b.b - a.b) * t / scale};
}

struct Canvas {
  std::int32_t width;
  std::int32_t height;
  std::vector<std::uint8_t> pixels;
  Rgb colours[256] = {};

  void set(int x, int y, int index) {
    if (x >= 0 && y >= 0 && x < width && y < height) {
      pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(index);
    }
  }
};

void ramp(Canvas& c, int first, int levels, Rgb from, Rgb to) {
  for (int l = 0; l < levels; ++l) c.colours[first + l] = mix(from, to, l, levels - 1);
}

// A shape ramp: from a deep shade of the hue through the hue to a pale highlight.
void shape_ramp(Canvas& c, int ramp_number, Rgb hue) {
  const Rgb deep{hue.r / 5, hue.g / 5, hue.b / 5};
  const Rgb pale = mix(hue, {31, 31, 31}, 5, 8);
  // Level 10 is the hue itself; the five levels above it climb to the pale shade, which lies 5/8
  // of the way to white. A channel of 6 runs from 1 at level 0 through 6 to 6 + 25 * 5 / 8 = 21 at
  // level 15.
  for (int l = 0; l < SHAPE_LEVELS; ++l) {
    c.colours[SHAPES + SHAPE_LEVELS * ramp_number + l] =
        l <= 10 ? mix(deep, hue, l, 10) : mix(hue, pale, l - 10, 5);
  }
}

int shape_index(int ramp_number, int level) {
  // Clamping keeps a level that a shape computes too high or too low inside its own ramp, rather
  // than in a neighbour's colours.
  return SHAPES + SHAPE_LEVELS * ramp_number + std::clamp(level, 0, SHAPE_LEVELS - 1);
}

// Fills all 256 entries, so a scene that wants a particular hue in a ramp must call shape_ramp
// after this, not before.
void set_up_palette(Canvas& c, Rng& rng, Rgb background_top, Rgb background_bottom) {
  ramp(c, BACKGROUND, BACKGROUND_LEVELS, background_top, background_bottom);
  const int first_hue = rng.range(0, HUE_COUNT - 1);
  for (int r = 0; r < SHAPE_RAMPS; ++r) {
    // Steps of 5 through 12 hues do not repeat within 8 ramps, but the random 0 or 1 can make two
    // alike: ramp 0 plus 1 and ramp 5 plus 0 (25 % 12 = 1) land on the same hue.
    shape_ramp(c, r, HUES[(first_hue + r * 5 + rng.range(0, 1)) % HUE_COUNT]);
  }
  ramp(c, TEXT_FILL, 16, {31, 31, 28}, {31, 22, 6});
  ramp(c, TEXT_SHADOW, 16, {2, 2, 6}, {10, 6, 14});
  ramp(c, GREYS, 32, {0, 0, 0}, {31, 31, 31});
}

Rgb random_hue(Rng& rng) { return HUES[rng.range(0, HUE_COUNT - 1)]; }

enum class Gradient { Vertical, Horizontal, Diagonal, Radial };

void fill_gradient(Canvas& c, Gradient kind) {
  const int w = c.width;
  const int h = c.height;
  const int cx = w / 2;
  const int cy = h / 3;
  // The whole diagonal; the radial gradient doubles the distance and so reaches its last level
  // half a diagonal from the centre. At 640 x 240 the reach is 683, and a distance of 342 gives
  // 342 * 126 / 683 = 63.
  const int reach = std::max(1, isqrt(std::int64_t{w} * w + std::int64_t{h} * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int level = 0;
      switch (kind) {
        case Gradient::Vertical:
          level = h > 1 ? y * (BACKGROUND_LEVELS - 1) / (h - 1) : 0;
          break;
        case Gradient::Horizontal:
          level = w > 1 ? x * (BACKGROUND_LEVELS - 1) / (w - 1) : 0;
          break;
        case Gradient::Diagonal:
          level = (x + y) * (BACKGROUND_LEVELS - 1) / std::max(1, w + h - 2);
          break;
        case Gradient::Radial: {
          const int d = isqrt(std::int64_t{x - cx} * (x - cx) + std::int64_t{y - cy} * (y - cy));
          level = std::min(BACKGROUND_LEVELS - 1, d * 2 * (BACKGROUND_LEVELS - 1) / reach);
          break;
        }
      }
      c.set(x, y, BACKGROUND + level);
    }
  }
}

// A disc lit from the upper left.
void shaded_disc(Canvas& c, int cx, int cy, int r, int ramp_number) {
  if (r <= 0) return;
  // The highlight sits a third of the radius up and to the left, and brightness falls with the
  // distance from it. With r = 30, the pixel 21 right of and 21 below the centre is 43 from the
  // highlight and gets 15 - 43 * 16 / 60 = 4.
  const int hx = cx - r / 3;
  const int hy = cy - r / 3;
  for (int y = std::max(0, cy - r); y <= std::min(c.height - 1, cy + r); ++y) {
    for (int x = std::max(0, cx - r); x <= std::min(c.width - 1, cx + r); ++x) {
      const std::int64_t dx = x - cx;
      const std::int64_t dy = y - cy;
      if (dx * dx + dy * dy > std::int64_t{r} * r) continue;
      const int d = isqrt((x - hx) * std::int64_t{x - hx} + (y - hy) * std::int64_t{y - hy});
      c.set(x, y, shape_index(ramp_number, SHAPE_LEVELS - 1 - d * SHAPE_LEVELS / (2 * r)));
    }
  }
}

void ring(Canvas& c, int cx, int cy, int outer, int inner, int ramp_number) {
  for (int y = std::max(0, cy - outer); y <= std::min(c.height - 1, cy + outer); ++y) {
    for (int x = std::max(0, cx - outer); x <= std::min(c.width - 1, cx + outer); ++x) {
      // Squared distances are enough to tell the band from the hole, so no root is taken. The
      // level rises from 4 at the top to 14 at the bottom: for outer = 10 the lowest row gives 4 +
      // 20 * 11 / 21 = 14.
      const std::int64_t d2 = std::int64_t{x - cx} * (x - cx) + std::int64_t{y - cy} * (y - cy);
      if (d2 > std::int64_t{outer} * outer || d2 < std::int64_t{inner} * inner) continue;
      c.set(x, y, shape_index(ramp_number, 4 + (y - cy + outer) * 11 / (2 * outer + 1)));
    }
  }
}

void box(Canvas& c, int x0, int y0, int x1, int y1, int ramp_number) {
  for (int y = std::max(0, y0); y <= std::min(c.height - 1, y1); ++y) {
    // Shading and edges follow the box's own corners, not the clipped ones, so a box that hangs
    // over the canvas looks cut off rather than squeezed.
    const int level = y1 > y0 ? 14 - (y - y0) * 10 / (y1 - y0) : 10;
    for (int x = std::max(0, x0); x <= std::min(c.width - 1, x1); ++x) {
      const bool edge = x == x0 || x == x1 || y == y0 || y == y1;
      c.set(x, y, shape_index(ramp_number, edge ? 2 : level));
    }
  }
}

// A triangle standing on its base, shaded from its apex down.
void triangle(Canvas& c, int cx, int top, int half_base, int height, int ramp_number) {
  if (height <= 0) return;
  for (int dy = 0; dy <= height; ++dy) {
    const int half = half_base * dy / height;
    const int level = 15 - dy * 9 / height;
    for (int dx = -half; dx <= half; ++dx) {
      c.set(cx + dx, top + dy, shape_index(ramp_number, dx < 0 ? level : level - 3));
    }
  }
}

// A mountain range: a ridge line by midpoint displacement, filled down to the bottom and
// shaded by the depth below the ridge.
void mountains(Canvas& c, int base, int roughness, int ramp_number, Rng& rng) {
  const int w = c.width;
  // The displacement halves its step each time, so it needs a power of two of segments: 320
  // columns use 512 segments and 513 points. Column 319 then reads point 319 * 512 / 320 = 510.
  int size = 1;
  while (size < w) size *= 2;
  std::vector<int> ridge(static_cast<std::size_t>(size) + 1, base);
  ridge[0] = base + rng.range(-roughness, roughness);
  ridge[size] = base + rng.range(-roughness, roughness);
  for (int step = size, spread = roughness; step > 1; step /= 2, spread /= 2) {
    for (int i = step / 2; i < size; i += step) {
      // Both neighbours were set in an earlier, coarser pass. The spread halves along with the
      // step, so the first displacements form the peaks and the later ones the fine jags.
      ridge[i] = (ridge[i - step / 2] + ridge[i + step / 2]) / 2 + rng.range(-spread, spread);
    }
  }
  for (int x = 0; x < w; ++x) {
    const int top = ridge[static_cast<std::size_t>(x) * size / std::max(1, w)];
    for (int y = std::max(0, top); y < c.height; ++y) {
      c.set(x, y, shape_index(ramp_number, 12 - (y - top) * 10 / std::max(1, c.height - top)));
    }
  }
}

void letter(Canvas& c, const std::string& text, int x, int y, int scale) {
  const int advance = (GLYPH_WIDTH + 1) * scale;
  // The shadow of the whole text goes down before any of the fill, so no letter's shadow can cover
  // another letter's fill.
  for (int pass = 0; pass < 2; ++pass) {
    const int offset = pass == 0 ? std::max(1, scale / 2) : 0;  // the shadow first
    for (std::size_t i = 0; i < text.size(); ++i) {
      for (int r = 0; r < GLYPH_HEIGHT * scale; ++r) {
        const std::uint8_t bits = glyph_row(text[i], r / scale);
        for (int col = 0; col < GLYPH_WIDTH * scale; ++col) {
          if (!(bits & (0x10 >> (col / scale)))) continue;
          const int index = pass == 0 ? TEXT_SHADOW + r * 8 / (GLYPH_HEIGHT * scale)
                                      : TEXT_FILL + r * 15 / std::max(1, GLYPH_HEIGHT * scale - 1);
          c.set(x + static_cast<int>(i) * advance + col + offset, y + r + offset, index);
        }
      }
    }
  }
}

int text_width(const std::string& text, int scale) {
  // The last letter has no gap after it: "AB" at scale 2 is 2 * 6 * 2 - 2 = 22 wide.
  return static_cast<int>(text.size()) * (GLYPH_WIDTH + 1) * scale - scale;
}

// Words of capitals, like a caption in a language nobody speaks.
std::string pseudo_words(Rng& rng, int letters) {
  std::string s;
  while (static_cast<int>(s.size()) < letters) {
    if (!s.empty()) s += ' ';
    const int n = rng.range(2, 7);
    for (int i = 0; i < n; ++i) s += static_cast<char>('A' + rng.range(0, 25));
  }
  return s.substr(0, static_cast<std::size_t>(letters));
}

void paint_landscape(Canvas& c, const std::string& label, Rng& rng) {
  // Inside braces the draws run from left to right, so three in one initialiser still come in a
  // fixed order.
  const Rgb sky_top{rng.range(1, 6), rng.range(3, 10), rng.range(12, 24)};
  const Rgb sky_low{rng.range(24, 31), rng.range(12, 24), rng.range(6, 18)};
  set_up_palette(c, rng, sky_top, sky_low);
  shape_ramp(c, 2, {31, 26, 10});                                  // the sun
  shape_ramp(c, 3, mix(sky_low, {10, 12, 24}, 2, 3));              // far ranges, hazy
  shape_ramp(c, 4, HUES[rng.range(3, 5)]);                         // green hills
  shape_ramp(c, 5, mix(HUES[rng.range(3, 5)], {14, 9, 4}, 1, 2));  // the near slope
  fill_gradient(c, Gradient::Vertical);
  const int h = c.height;
  const int w = c.width;
  const int sun_x = rng.range(w / 5, w * 4 / 5);
  const int sun_y = rng.range(h / 6, h / 2);
  shaded_disc(c, sun_x, sun_y, std::max(2, h / 8), 2);
  mountains(c, h * 5 / 10, h / 5, 3, rng);
  mountains(c, h * 7 / 10, h / 8, 4, rng);
  if (rng.chance(50)) mountains(c, h * 17 / 20, h / 14, 5, rng);
  const int scale = std::max(1, h / 60);
  letter(c, label, 2 * scale, h - (GLYPH_HEIGHT + 2) * scale, scale);
}

void paint_abstract(Canvas& c, const std::string& label, Rng& rng) {
  const Rgb top = random_hue(rng);
  const Rgb bottom = random_hue(rng);
  set_up_palette(c, rng, top, mix(bottom, {2, 2, 4}, 3, 4));
  fill_gradient(c, rng.chance(50) ? Gradient::Radial : Gradient::Diagonal);
  const int w = c.width;
  const int h = c.height;
  const int unit = std::max(2, std::min(w, h) / 6);
  const int shapes = rng.range(4, 10);
  for (int i = 0; i < shapes; ++i) {
    const int x = rng.range(0, w - 1);
    const int y = rng.range(0, h - 1);
    const int size = rng.range(unit / 2, unit * 2);
    const int ramp_number = rng.range(0, SHAPE_RAMPS - 1);
    switch (rng.range(0, 3)) {
      case 0:
        shaded_disc(c, x, y, size, ramp_number);
        break;
      case 1:
        ring(c, x, y, size, size * 2 / 3, ramp_number);
        break;
      case 2:
        box(c, x - size, y - size / 2, x + size, y + size / 2, ramp_number);
        break;
      default:
        triangle(c, x, y - size, size, size * 2, ramp_number);
        break;
    }
  }
  const int scale = std::max(1, std::min(w / 80, h / 40));
  letter(c, label, (w - text_width(label, scale)) / 2, (h - GLYPH_HEIGHT * scale) / 2, scale);
}

void paint_portrait(Canvas& c, const std::string& label, Rng& rng) {
  const Rgb top = random_hue(rng);
  const Rgb bottom = random_hue(rng);
  set_up_palette(c, rng, mix(top, {31, 31, 31}, 2, 3), bottom);
  fill_gradient(c, Gradient::Diagonal);
  const int w = c.width;
  const int h = c.height;
  const int head = std::max(2, std::min(w, h) / 5);
  const int cx = w / 2 + rng.range(-w / 10, w / 10);
  const int cy = h * 2 / 5;
  constexpr int SKIN = 7;
  constexpr int FEATURES = 6;
  shape_ramp(c, SKIN, {31, 22, 17});
  shape_ramp(c, FEATURES, {8, 6, 12});
  const int coat = rng.range(0, 5);
  // The offset of 1 to 4 is never a multiple of 6, so the hair cannot share the coat's ramp: coat
  // 5 with a draw of 3 gives 9 % 6 = 3. Ramps 6 and 7 are left out, as they hold the features and
  // the skin.
  const int hair = (coat + 1 + rng.range(0, 3)) % 6;
  // Centred below the bottom edge, so that just the upper part of this large disc shows; hair and
  // then face are drawn over it.
  shaded_disc(c, cx, h + head, head * 3, coat);             // shoulders
  shaded_disc(c, cx, cy - head / 5, head * 21 / 20, hair);  // hair
  shaded_disc(c, cx, cy + head / 6, head * 4 / 5, SKIN);    // face
  for (int side = -1; side <= 1; side += 2) {
    shaded_disc(c, cx + side * head / 3, cy + head / 8, std::max(1, head / 9), FEATURES);
  }
  box(c, cx - head / 5, cy + head / 2, cx + head / 5, cy + head / 2 + std::max(1, head / 14),
      FEATURES);
  const int scale = std::max(1, w / 100);
  box(c, 0, h - (GLYPH_HEIGHT + 4) * scale, w - 1, h - 1, coat);
  letter(c, label, 2 * scale, h - (GLYPH_HEIGHT + 2) * scale, scale);
}

void paint_banner(Canvas& c, const std::string& label, Rng& rng) {
  const Rgb band = random_hue(rng);
  set_up_palette(c, rng, {1, 1, 4}, mix(band, {0, 0, 0}, 2, 3));
  fill_gradient(c, Gradient::Horizontal);
  const int h = c.height;
  const int w = c.width;
  const int scale = std::max(1, h / 24);
  const int line_height = (GLYPH_HEIGHT + 3) * scale;
  // Letters that fit between side margins of 2 * scale. A 640 x 48 banner has scale 2 and (640 -
  // 8) / 12 = 52 letters a line; its label starts at row 4, one line of words at row 24, and a
  // line at row 44 would overrun the bottom.
  const int letters = std::max(1, (w - 4 * scale) / ((GLYPH_WIDTH + 1) * scale));
  int y = scale * 2;
  letter(c, label, 2 * scale, y, scale);
  for (y += line_height; y + GLYPH_HEIGHT * scale <= h; y += line_height) {
    letter(c, pseudo_words(rng, letters), 2 * scale, y, scale);
  }
}

void paint_tile(Canvas& c, const std::string& label, Rng& rng) {
  const Rgb top = random_hue(rng);
  const Rgb bottom = random_hue(rng);
  set_up_palette(c, rng, top, mix(bottom, {0, 0, 0}, 1, 2));
  fill_gradient(c, rng.chance(50) ? Gradient::Vertical : Gradient::Diagonal);
  const int w = c.width;
  const int h = c.height;
  const int x = rng.range(0, w - 1);
  const int y = rng.range(0, h - 1);
  const int ramp_number = rng.range(0, SHAPE_RAMPS - 1);
  shaded_disc(c, x, y, std::max(2, std::min(w, h) / 3), ramp_number);
  // A label wider than the tile starts at 0, so it keeps its first letters and loses the rest at
  // the right edge.
  letter(c, label, std::max(0, (w - text_width(label, 1)) / 2), std::max(0, h - GLYPH_HEIGHT - 2),
         1);
}

}  // namespace

Picture paint(Scene scene, std::int32_t width, std::int32_t height, const std::string& label,
              Rng& rng) {
  Canvas c{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
  switch (scene) {
    case Scene::Landscape:
      paint_landscape(c, label, rng);
      break;
    case Scene::Abstract:
      paint_abstract(c, label, rng);
      break;
    case Scene::Portrait:
      paint_portrait(c, label, rng);
      break;
    case Scene::Banner:
      paint_banner(c, label, rng);
      break;
    case Scene::Tile:
      paint_tile(c, label, rng);
      break;
  }
  Picture picture;
  picture.width = width;
  picture.height = height;
  for (int i = 0; i < 256; ++i) {
    const Rgb& rgb = c.colours[i];
    // Bit 15 plays no part in a colour word; set it on some entries all the same.
    const std::uint16_t word = static_cast<std::uint16_t>(
        (rgb.b & 31) << 10 | (rgb.g & 31) << 5 | (rgb.r & 31) | ((i % 7 == 3) ? 0x8000 : 0));
    // Red sits in the lowest five bits, green in the middle and blue above them; the palette holds
    // the words high byte first.
    write_be16(picture.palette + 2 * i, word);
  }
  picture.indices = std::move(c.pixels);
  return picture;
}
