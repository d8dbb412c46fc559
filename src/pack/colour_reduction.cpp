#include "pack/colour_reduction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t ENTRIES = 256;
constexpr std::int16_t NO_ENTRY = -1;
constexpr int K_MEANS_ROUNDS = 12;
constexpr std::size_t SETTLED = 200;  // k-means stops when at most 1 colour in this many moved

struct Rgb {
  float r = 0;
  float g = 0;
  float b = 0;
};

Rgb rgb_of(Colour15 c) {
  return {static_cast<float>(c & 31), static_cast<float>((c >> 5) & 31),
          static_cast<float>((c >> 10) & 31)};
}

float channel(const Rgb& c, int axis) { return axis == 0 ? c.r : axis == 1 ? c.g : c.b; }

float distance2(const Rgb& a, const Rgb& b) {
  const float dr = a.r - b.r;
  const float dg = a.g - b.g;
  const float db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

int rounded_channel(float v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 31); }

Colour15 colour_near(const Rgb& c) {
  return static_cast<Colour15>(rounded_channel(c.r) | rounded_channel(c.g) << 5 |
                               rounded_channel(c.b) << 10);
}

// Centres sorted by red; the nearest to a colour is found by walking out from its red value
// until red alone is farther than the best found.
struct Centres {
  std::vector<Rgb> at;
  std::vector<std::size_t> id;  // the caller's number of each centre
  std::vector<Rgb> by_id;       // the centres in the caller's order
};

Centres sorted_centres(const std::vector<Rgb>& centres) {
  std::vector<std::size_t> order(centres.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return centres[a].r < centres[b].r; });
  Centres out;
  out.by_id = centres;
  for (const std::size_t i : order) {
    out.at.push_back(centres[i]);
    out.id.push_back(i);
  }
  return out;
}

// The caller's number of the centre nearest to `c`; the lowest number among equals. A `guess`
// (a caller's number, such as the nearest centre before they moved) only makes the search
// shorter.
std::size_t nearest(const Centres& centres, const Rgb& c, std::size_t guess = SIZE_MAX) {
  const auto start =
      static_cast<std::size_t>(std::lower_bound(centres.at.begin(), centres.at.end(), c.r,
                                                [](const Rgb& a, float r) { return a.r < r; }) -
                               centres.at.begin());
  float best = INFINITY;
  std::size_t best_id = 0;
  if (guess < centres.by_id.size()) {
    best = distance2(centres.by_id[guess], c);
    best_id = guess;
  }
  const auto consider = [&](std::size_t i) {
    const float d = distance2(centres.at[i], c);
    if (d < best || (d == best && centres.id[i] < best_id)) {
      best = d;
      best_id = centres.id[i];
    }
  };
  for (std::size_t i = start; i < centres.at.size(); ++i) {
    const float dr = centres.at[i].r - c.r;
    if (dr * dr > best) break;
    consider(i);
  }
  for (std::size_t i = start; i-- > 0;) {
    const float dr = c.r - centres.at[i].r;
    if (dr * dr > best) break;
    consider(i);
  }
  return best_id;
}

struct Weighted {
  Colour15 colour = 0;
  std::uint32_t weight = 0;
};

// The weighted sums of a run of colours: enough for its mean and its spread along each axis.
struct Sums {
  double weight = 0;
  std::array<double, 3> sum{};
  std::array<double, 3> square{};
};

Sums sums_of(const Weighted* begin, const Weighted* end) {
  Sums s;
  for (const Weighted* w = begin; w != end; ++w) {
    const Rgb c = rgb_of(w->colour);
    for (int axis = 0; axis < 3; ++axis) {
      const double v = channel(c, axis);
      s.sum[axis] += w->weight * v;
      s.square[axis] += w->weight * v * v;
    }
    s.weight += w->weight;
  }
  return s;
}

double spread(const Sums& s, int axis) {
  return s.square[axis] - s.sum[axis] * s.sum[axis] / s.weight;
}

Rgb mean_of(const Sums& s) {
  return {static_cast<float>(s.sum[0] / s.weight), static_cast<float>(s.sum[1] / s.weight),
          static_cast<float>(s.sum[2] / s.weight)};
}

struct Box {
  std::size_t begin = 0;
  std::size_t end = 0;
  Sums sums;
  double error = 0;  // the weighted squared distance of its colours to their mean
};

Box box_of(std::vector<Weighted>& colours, std::size_t begin, std::size_t end) {
  Box box{begin, end, sums_of(colours.data() + begin, colours.data() + end), 0};
  if (end - begin > 1) {
    box.error = spread(box.sums, 0) + spread(box.sums, 1) + spread(box.sums, 2);
  }
  return box;
}

// Median cut: `colours` into at most `count` boxes, each time splitting the box with the
// largest squared error at the weighted median of its widest axis. The boxes' means.
std::vector<Rgb> median_cut(std::vector<Weighted>& colours, std::size_t count) {
  std::vector<Box> boxes{box_of(colours, 0, colours.size())};
  while (boxes.size() < count) {
    const auto widest = std::max_element(
        boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.error < b.error; });
    if (widest->error <= 0) break;  // every box holds one colour
    const Box box = *widest;
    int axis = 0;
    for (int a = 1; a < 3; ++a) {
      if (spread(box.sums, a) > spread(box.sums, axis)) axis = a;
    }
    const auto first = colours.begin() + static_cast<std::ptrdiff_t>(box.begin);
    const auto last = colours.begin() + static_cast<std::ptrdiff_t>(box.end);
    // In order along the axis, by counting: a channel has 32 values.
    const int shift = 5 * axis;
    std::array<std::size_t, 33> place{};
    for (auto w = first; w != last; ++w) ++place[(w->colour >> shift & 31) + 1];
    for (std::size_t v = 1; v < place.size(); ++v) place[v] += place[v - 1];
    std::vector<Weighted> in_order(box.end - box.begin);
    for (auto w = first; w != last; ++w) in_order[place[w->colour >> shift & 31]++] = *w;
    std::copy(in_order.begin(), in_order.end(), first);
    double below = 0;
    std::size_t cut = box.begin + 1;
    for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
      below += colours[i].weight;
      cut = i + 1;
      if (below * 2 >= box.sums.weight) break;
    }
    *widest = box_of(colours, box.begin, cut);
    boxes.push_back(box_of(colours, cut, box.end));
  }
  std::vector<Rgb> means;
  for (const Box& b : boxes) means.push_back(mean_of(b.sums));
  return means;
}

// k-means over `colours`: `fixed` centres stay where they are, `moving` ones go to the
// weighted mean of the colours nearest to them, until they settle.
void refine(const std::vector<Weighted>& colours, const std::vector<Rgb>& fixed,
            std::vector<Rgb>& moving) {
  std::vector<Rgb> all = fixed;
  all.insert(all.end(), moving.begin(), moving.end());
  std::vector<std::size_t> owner(colours.size(), all.size());
  for (int round = 0; round < K_MEANS_ROUNDS; ++round) {
    const Centres centres = sorted_centres(all);
    std::vector<Sums> sums(moving.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < colours.size(); ++i) {
      const Rgb c = rgb_of(colours[i].colour);
      const std::size_t n = nearest(centres, c, owner[i]);
      changed += n != owner[i];
      owner[i] = n;
      if (n < fixed.size()) continue;
      Sums& s = sums[n - fixed.size()];
      s.weight += colours[i].weight;
      s.sum[0] += colours[i].weight * static_cast<double>(c.r);
      s.sum[1] += colours[i].weight * static_cast<double>(c.g);
      s.sum[2] += colours[i].weight * static_cast<double>(c.b);
    }
    // Once almost no colour changes its centre, another round moves the centres by little.
    if (changed * SETTLED <= colours.size()) break;
    for (std::size_t m = 0; m < moving.size(); ++m) {
      if (sums[m].weight > 0) all[fixed.size() + m] = moving[m] = mean_of(sums[m]);
    }
  }
}

// Takes out the chosen colours that no colour has for its nearest.
void drop_unused(const std::vector<Weighted>& colours, const std::vector<Rgb>& fixed,
                 std::vector<Colour15>& chosen) {
  std::vector<Rgb> taken = fixed;
  for (const Colour15 c : chosen) taken.push_back(rgb_of(c));
  const Centres centres = sorted_centres(taken);
  std::vector<bool> used(taken.size());
  for (const Weighted& w : colours) used[nearest(centres, rgb_of(w.colour))] = true;
  std::vector<Colour15> kept;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    if (used[fixed.size() + i]) kept.push_back(chosen[i]);
  }
  chosen = std::move(kept);
}

// Centres that came to the same 5-bit colour, to a kept one, or to none, leave entries over: each
// goes to the colour that costs most where it is (its pixels times its squared distance to the
// nearest colour taken), until every entry is taken or every colour is shown exactly.
void fill_left_over(const std::vector<Weighted>& colours, const std::vector<Rgb>& fixed,
                    std::size_t entries, std::vector<Colour15>& chosen) {
  if (chosen.size() >= entries) return;
  std::vector<Rgb> taken = fixed;
  for (const Colour15 c : chosen) taken.push_back(rgb_of(c));
  const Centres centres = sorted_centres(taken);
  std::vector<float> cost(colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Rgb c = rgb_of(colours[i].colour);
    cost[i] = distance2(c, taken[nearest(centres, c)]);
  }
  while (chosen.size() < entries) {
    std::size_t worst = 0;
    double most = 0;
    for (std::size_t i = 0; i < colours.size(); ++i) {
      const double c = static_cast<double>(cost[i]) * colours[i].weight;
      if (c > most) {
        most = c;
        worst = i;
      }
    }
    if (most <= 0) return;
    chosen.push_back(colours[worst].colour);
    const Rgb added = rgb_of(colours[worst].colour);
    for (std::size_t i = 0; i < colours.size(); ++i) {
      cost[i] = std::min(cost[i], distance2(rgb_of(colours[i].colour), added));
    }
  }
}

// The nearest palette entry to each colour asked for, found once per colour.
struct EntryFinder {
  Centres centres;                  // the colours of the entries in use
  std::vector<std::uint8_t> entry;  // the entry of each centre
  std::vector<std::int16_t> found = std::vector<std::int16_t>(COLOUR15_COUNT, NO_ENTRY);

  std::uint8_t operator()(Colour15 c) {
    if (found[c] == NO_ENTRY) {
      found[c] = static_cast<std::int16_t>(entry[nearest(centres, rgb_of(c))]);
    }
    return static_cast<std::uint8_t>(found[c]);
  }
};

// Floyd-Steinberg over the new pixels: each takes the entry nearest to its colour plus the
// error it was given, and passes its own error on to the new pixels right of it and below.
void dither_new_pixels(const EditedColours& edited, const std::vector<std::uint8_t>& untouched,
                       const std::array<Colour15, ENTRIES>& shown, EntryFinder& find,
                       std::vector<std::uint8_t>& indices) {
  const auto width = static_cast<std::size_t>(edited.width);
  const auto height = static_cast<std::size_t>(edited.height);
  std::vector<Rgb> here(width + 2);
  std::vector<Rgb> below(width + 2);
  const auto give = [](Rgb& to, const Rgb& error, float share) {
    to.r += error.r * share;
    to.g += error.g * share;
    to.b += error.b * share;
  };
  for (std::size_t y = 0; y < height; ++y) {
    std::fill(below.begin(), below.end(), Rgb{});
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t p = y * width + x;
      if (untouched[p]) continue;
      const Rgb c = rgb_of(edited.colours[p]);
      const Rgb& e = here[x + 1];
      const Rgb wanted{std::clamp(c.r + e.r, 0.0f, 31.0f), std::clamp(c.g + e.g, 0.0f, 31.0f),
                       std::clamp(c.b + e.b, 0.0f, 31.0f)};
      const std::uint8_t k = find(colour_near(wanted));
      indices[p] = k;
      const Rgb got = rgb_of(shown[k]);
      const Rgb error{wanted.r - got.r, wanted.g - got.g, wanted.b - got.b};
      const bool right = x + 1 < width && !untouched[p + 1];
      const bool last_row = y + 1 == height;
      if (right) give(here[x + 2], error, 7.0f / 16);
      if (last_row) continue;
      if (x > 0 && !untouched[p + width - 1]) give(below[x], error, 3.0f / 16);
      if (!untouched[p + width]) give(below[x + 1], error, 5.0f / 16);
      if (x + 1 < width && !untouched[p + width + 1]) give(below[x + 2], error, 1.0f / 16);
    }
    std::swap(here, below);
  }
}

}  // namespace

ReducedPicture reduce_colours(const Picture& original, const EditedColours& edited,
                              const ReduceOptions& options) {
  ReducedPicture out;
  Picture& picture = out.picture;
  picture.width = edited.width;
  picture.height = edited.height;
  std::memcpy(picture.palette, original.palette, PALETTE_SIZE);
  picture.indices.assign(edited.colours.size(), 0);
  out.colours_before = count_colours(edited);

  std::array<Colour15, ENTRIES> shown{};
  for (std::size_t k = 0; k < ENTRIES; ++k)
    shown[k] = colour_of_word(palette_word(original.palette, k));

  // The untouched pixels keep their index; the entries they use are kept.
  const auto width = static_cast<std::size_t>(edited.width);
  const auto original_width = static_cast<std::size_t>(original.width);
  const auto original_height = static_cast<std::size_t>(original.height);
  std::vector<std::uint8_t> untouched(edited.colours.size());
  std::array<bool, ENTRIES> kept{};
  std::vector<std::uint32_t> uses(COLOUR15_COUNT, 0);  // by the new pixels
  std::size_t new_pixels = 0;
  const std::size_t height = width > 0 ? edited.colours.size() / width : 0;
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t p = y * width + x;
      const Colour15 c = edited.colours[p];
      if (x < original_width && y < original_height) {
        const std::uint8_t before = original.indices[y * original_width + x];
        if (shown[before] == c) {
          untouched[p] = 1;
          kept[before] = true;
          picture.indices[p] = before;
          continue;
        }
      }
      ++uses[c];
      ++new_pixels;
    }
  }

  // The new colours a kept entry doesn't already show, and the entries free for them.
  std::vector<std::uint8_t> kept_colour(COLOUR15_COUNT);
  std::vector<Rgb> fixed;
  for (std::size_t k = 0; k < ENTRIES; ++k) {
    if (!kept[k] || kept_colour[shown[k]] != 0) continue;
    kept_colour[shown[k]] = 1;
    fixed.push_back(rgb_of(shown[k]));
  }
  std::vector<Weighted> colours;
  for (std::size_t c = 0; c < COLOUR15_COUNT; ++c) {
    if (uses[c] > 0 && kept_colour[c] == 0) colours.push_back({static_cast<Colour15>(c), uses[c]});
  }
  std::vector<std::uint8_t> free;
  for (std::size_t k = 0; k < ENTRIES; ++k) {
    if (!kept[k]) free.push_back(static_cast<std::uint8_t>(k));
  }

  std::vector<Colour15> chosen;  // the colours of the free entries taken, in their order
  if (colours.size() <= free.size()) {
    for (const Weighted& w : colours) chosen.push_back(w.colour);
  } else if (!free.empty()) {
    std::vector<Rgb> moving = median_cut(colours, free.size());
    refine(colours, fixed, moving);
    for (const Rgb& m : moving) {
      const Colour15 c = colour_near(m);
      if (kept_colour[c] == 0 && std::find(chosen.begin(), chosen.end(), c) == chosen.end()) {
        chosen.push_back(c);
      }
    }
    drop_unused(colours, fixed, chosen);
    fill_left_over(colours, fixed, free.size(), chosen);
  }
  std::array<bool, ENTRIES> filled{};
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const std::uint8_t k = free[i];
    filled[k] = true;
    const std::uint32_t word = (palette_word(original.palette, k) & 0x8000) | chosen[i];
    picture.palette[2 * k] = static_cast<std::uint8_t>(word >> 8);
    picture.palette[2 * k + 1] = static_cast<std::uint8_t>(word);
    shown[k] = chosen[i];
  }

  // Every entry a new pixel may take: the kept ones and those just filled.
  EntryFinder find;
  {
    std::vector<Rgb> at;
    for (std::size_t k = 0; k < ENTRIES; ++k) {
      if (!kept[k] && !filled[k]) continue;
      at.push_back(rgb_of(shown[k]));
      find.entry.push_back(static_cast<std::uint8_t>(k));
    }
    find.centres = sorted_centres(at);
  }
  if (find.entry.empty()) return out;  // no pixels at all

  if (options.dither) {
    dither_new_pixels(edited, untouched, shown, find, picture.indices);
  } else {
    for (std::size_t p = 0; p < edited.colours.size(); ++p) {
      if (!untouched[p]) picture.indices[p] = find(edited.colours[p]);
    }
  }

  double error = 0;
  std::vector<std::uint8_t> seen(COLOUR15_COUNT);
  for (std::size_t p = 0; p < edited.colours.size(); ++p) {
    const Colour15 c = shown[picture.indices[p]];
    if (seen[c] == 0) {
      seen[c] = 1;
      ++out.colours_after;
    }
    if (!untouched[p]) error += std::sqrt(distance2(rgb_of(edited.colours[p]), rgb_of(c)));
  }
  out.mean_error = new_pixels > 0 ? error / static_cast<double>(new_pixels) : 0;
  return out;
}
