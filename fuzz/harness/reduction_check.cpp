/*
 * Turns fuzz bytes into an original picture, an edit of it and options, runs reduce_colours on
 * them and recomputes from the result what it must keep and report. check_reduction goes over the
 * pixels to mark what is untouched, kept and used, then over the palette entries, then over the
 * pixels again to count colours and sum errors. The later passes rely on the marks of the first,
 * so it has to be complete before they start.
 */
#include "harness/reduction_check.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

Colour15 shown(const Picture& p, std::uint8_t index) {
  return colour_of_word(palette_word(p.palette, index));
}

// Squared distance over the three 5-bit channels: 0x0421 against 0 gives 1 + 1 + 1 = 3, and the
// largest possible is 3 * 31 * 31 = 2883.
int distance2(Colour15 a, Colour15 b) {
  int sum = 0;
  for (int shift = 0; shift < 15; shift += 5) {
    const int d = (a >> shift & 31) - (b >> shift & 31);
    sum += d * d;
  }
  return sum;
}

std::string at(const char* what, std::size_t p) {
  return std::string(what) + " at pixel " + std::to_string(p);
}

// The input, read a byte at a time; 0 past its end.
struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t next = 0;
  std::uint8_t byte() { return next < size ? data[next++] : 0; }
};

}  // namespace

std::string check_reduction(const Picture& original, const EditedColours& edited,
                            const ReduceOptions& options, const ReducedPicture& reduced) {
  const Picture& result = reduced.picture;
  // Comes first because the loops below index the result by the edit's pixels.
  if (result.width != edited.width || result.height != edited.height ||
      result.indices.size() != edited.colours.size()) {
    return "the result has another size than the edit";
  }
  const auto width = static_cast<std::size_t>(edited.width);
  // `untouched` is per pixel of the edit; `kept` marks entries that an untouched pixel shows,
  // `used` those that the result's indices name.
  std::vector<bool> untouched(edited.colours.size());
  std::array<bool, 256> kept{};
  std::array<bool, 256> used{};
  for (std::size_t p = 0; p < edited.colours.size(); ++p) {
    const std::size_t x = p % width;
    const std::size_t y = p / width;
    used[result.indices[p]] = true;
    // Where the edit reaches beyond the original there is no old index to keep, so the pixel
    // counts as new.
    if (x >= static_cast<std::size_t>(original.width) ||
        y >= static_cast<std::size_t>(original.height)) {
      continue;
    }
    // The two pictures may differ in width, so the position is worked out again: pixel 23 of an
    // edit 10 wide is x 3, y 2, which is index 11 in an original 4 wide.
    const std::uint8_t before = original.indices[y * static_cast<std::size_t>(original.width) + x];
    if (shown(original, before) != edited.colours[p]) continue;
    untouched[p] = true;
    kept[before] = true;
    if (result.indices[p] != before) return at("an untouched pixel changed its index", p);
  }
  for (std::size_t k = 0; k < 256; ++k) {
    const std::uint32_t was = palette_word(original.palette, k);
    const std::uint32_t now = palette_word(result.palette, k);
    // An entry that no untouched pixel shows may take a new colour, but its bit 15 has to stay as
    // it was, set or clear.
    if (kept[k] && now != was) return "kept entry " + std::to_string(k) + " changed its word";
    if ((now & 0x8000) != (was & 0x8000)) return "entry " + std::to_string(k) + " lost its bit 15";
  }
  std::vector<bool> seen(COLOUR15_COUNT);
  std::size_t distinct = 0;
  std::size_t changed = 0;
  double error = 0;
  for (std::size_t p = 0; p < edited.colours.size(); ++p) {
    const Colour15 c = shown(result, result.indices[p]);
    // Counted by colour and not by index, so two entries showing the same colour count once.
    // Untouched pixels count here too, but not in the error.
    if (!seen[c]) {
      seen[c] = true;
      ++distinct;
    }
    if (untouched[p]) continue;
    ++changed;
    const int d = distance2(c, edited.colours[p]);
    error += std::sqrt(static_cast<double>(d));
    // Dithering may give a pixel an entry other than its nearest, so only the plain reduction is
    // held to this. Just the entries the result uses compete, and a tie passes because the
    // comparison is strict.
    if (options.dither) continue;
    for (std::size_t k = 0; k < 256; ++k) {
      if (used[k] &&
          distance2(shown(result, static_cast<std::uint8_t>(k)), edited.colours[p]) < d) {
        return at("a new pixel did not take its nearest entry", p);
      }
    }
  }
  if (reduced.colours_after != distinct) {
    return "reports " + std::to_string(reduced.colours_after) + " colours, shows " +
           std::to_string(distinct);
  }
  if (reduced.colours_before != count_colours(edited)) return "miscounts the edit's colours";
  // An edit that changes no pixel has a mean of 0, not a division by zero.
  const double mean = changed > 0 ? error / static_cast<double>(changed) : 0;
  // The tolerance grows with the mean, to absorb rounding in the sum: for a mean of 10 it is
  // 0.000011.
  if (std::abs(reduced.mean_error - mean) > 1e-6 * (1 + mean)) {
    return "reports a mean error of " + std::to_string(reduced.mean_error) + ", has " +
           std::to_string(mean);
  }
  return {};
}

std::string check_reduction_input(const std::uint8_t* data, std::size_t size) {
  Bytes in{data, size};
  Picture original;
  // Sides run from 1 to 48, so no picture is empty and the divisions by width hold: a byte of 100
  // gives 1 + 4 = 5.
  original.width = 1 + in.byte() % 48;
  original.height = 1 + in.byte() % 48;
  EditedColours edited;
  const std::uint8_t shape = in.byte();
  // Bit 7 of `shape` gives the edit a size of its own, read from two more bytes; bit 0 turns
  // dithering on.
  edited.width = shape & 0x80 ? 1 + in.byte() % 48 : original.width;
  edited.height = shape & 0x80 ? 1 + in.byte() % 48 : original.height;
  const ReduceOptions options{.dither = (shape & 1) != 0};
  const std::size_t entries = 1 + in.byte();  // the original uses entries 0 to entries - 1
  for (std::size_t k = 0; k < PALETTE_SIZE; ++k) original.palette[k] = in.byte();
  original.indices.resize(static_cast<std::size_t>(original.width) * original.height);
  // The remainder keeps every index below `entries`, which runs from 1 to 256.
  for (std::uint8_t& i : original.indices) i = static_cast<std::uint8_t>(in.byte() % entries);
  edited.colours.resize(static_cast<std::size_t>(edited.width) * edited.height);
  for (std::size_t p = 0; p < edited.colours.size(); ++p) {
    const std::size_t x = p % static_cast<std::size_t>(edited.width);
    const std::size_t y = p / static_cast<std::size_t>(edited.width);
    // A pixel outside the original has no colour to keep, so it takes no flag byte from the input
    // and goes straight to a new colour.
    const bool inside = x < static_cast<std::size_t>(original.width) &&
                        y < static_cast<std::size_t>(original.height);
    // Past the input's end every pixel of the original is kept.
    if (inside && (in.byte() & 1) == 0) {
      edited.colours[p] =
          shown(original, original.indices[y * static_cast<std::size_t>(original.width) + x]);
    } else {
      edited.colours[p] = static_cast<Colour15>((in.byte() << 8 | in.byte()) & 0x7FFF);
    }
  }
  return check_reduction(original, edited, options, reduce_colours(original, edited, options));
}
