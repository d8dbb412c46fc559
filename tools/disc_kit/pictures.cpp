/*
 * Builds a benchmark picture in three steps from a single generator: seed it, fill the palette
 * with random 15-bit colours, then paint the indices in the style asked for. The palette is drawn
 * first, so a change in the number of palette draws would also change the pixels.
 */
#include "disc_kit/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/big_endian.h"

namespace {

// A small, fixed pseudo-random sequence (xorshift32), the same on every platform.
struct Rng {
  // Must not be 0, a state that xorshift cannot leave; make_picture adds 1 while seeding, so that
  // seed 0 starts at 1.
  std::uint32_t state;
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

void fill_palette(Picture& picture, Rng& rng) {
  for (std::size_t k = 0; k < PALETTE_SIZE; k += 2) {
    const std::uint32_t word = rng.next() & 0x7FFF;
    write_be16(picture.palette + k, word);
  }
}

// Shading from a few overlapping waves, quantised to 64 levels through a 4 x 4 Bayer matrix,
// in four bands of the palette: most spans are 1 to 4 pixels long.
void paint_photo(Picture& picture, Rng& rng) {
  static constexpr int BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const double phase = (rng.next() % 1000) / 100.0;
  for (std::int32_t y = 0; y < picture.height; ++y) {
    for (std::int32_t x = 0; x < picture.width; ++x) {
      const double v = 0.5 + 0.2 * std::sin(x * 0.021 + phase) + 0.15 * std::cos(y * 0.033) +
                       0.1 * std::sin((x + y) * 0.057 + phase);
      // The level counts sixteenths, and the matrix adds 0 to 15 of them before the division by
      // 16, so the fraction becomes a share of the pixels. At v = 0.5 the sum starts at 504: the
      // entries below 8 give 31, the other half give 32.
      const int level = static_cast<int>(v * 63.0 * 16.0) + BAYER[y & 3][x & 3];
      // Each quarter of the width uses its own 64 palette entries: at 640 pixels, column 160 is
      // the first to use entries from 64 up.
      const int band = (x * 4 / picture.width) * 64;
      const int index = band + std::min(63, std::max(0, level / 16));
      picture.indices[static_cast<std::size_t>(y) * picture.width + x] =
          static_cast<std::uint8_t>(index);
    }
  }
}

// A background and a few dozen flat rectangles and discs.
void paint_flat(Picture& picture, Rng& rng) {
  std::fill(picture.indices.begin(), picture.indices.end(), static_cast<std::uint8_t>(1));
  for (int shape = 0; shape < 40; ++shape) {
    const std::int32_t cx = static_cast<std::int32_t>(rng.next() % picture.width);
    const std::int32_t cy = static_cast<std::int32_t>(rng.next() % picture.height);
    const std::int32_t r = 8 + static_cast<std::int32_t>(rng.next() % 60);
    const auto colour = static_cast<std::uint8_t>(rng.next());
    const bool disc = (rng.next() & 1) != 0;
    for (std::int32_t y = std::max(0, cy - r); y < std::min(picture.height, cy + r); ++y) {
      for (std::int32_t x = std::max(0, cx - r); x < std::min(picture.width, cx + r); ++x) {
        if (!disc || (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) {
          picture.indices[static_cast<std::size_t>(y) * picture.width + x] = colour;
        }
      }
    }
  }
}

void paint_noise(Picture& picture, Rng& rng) {
  std::uint8_t previous = 0;
  for (auto& index : picture.indices) {
    auto value = static_cast<std::uint8_t>(rng.next());
    // Stepping past the repeat wraps from 255 to 0, which still differs. As `previous` starts at
    // 0, the first pixel is not 0.
    if (value == previous) ++value;
    index = previous = value;
  }
}

}  // namespace

std::string_view picture_kind_name(PictureKind kind) {
  switch (kind) {
    case PictureKind::Photo:
      return "photo";
    case PictureKind::Flat:
      return "flat";
    case PictureKind::Noise:
      return "noise";
  }
  return "?";
}

Picture make_picture(PictureKind kind, std::int32_t width, std::int32_t height,
                     std::uint32_t seed) {
  Rng rng{seed * 2654435761u + 1};
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.indices.assign(static_cast<std::size_t>(width) * height, 0);
  fill_palette(picture, rng);
  switch (kind) {
    case PictureKind::Photo:
      paint_photo(picture, rng);
      break;
    case PictureKind::Flat:
      paint_flat(picture, rng);
      break;
    case PictureKind::Noise:
      paint_noise(picture, rng);
      break;
  }
  return picture;
}
