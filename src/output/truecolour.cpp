#include "output/truecolour.h"

#include "output/bitmap_header.h"
#include "output/colour.h"

namespace {

constexpr std::int32_t HALVED_WIDTHS[] = {512, 640};
constexpr std::uint32_t TRIPLE_SIZE = 3;  // blue, green, red
constexpr std::uint16_t TRUECOLOUR_BITS_PER_PIXEL = 24;

// The triples need three bytes a pixel where the indices needed one; the decoder keeps a
// picture below MASK_SIZE pixels, so it still fits in the pixel buffer.
static_assert(TRIPLE_SIZE * (MASK_SIZE - 1) <= PIXELS_SIZE);

}  // namespace

bool is_halved_width(std::int32_t width) {
  for (const std::int32_t halved : HALVED_WIDTHS) {
    if (width == halved) return true;
  }
  return false;
}

bool takes_truecolour_path(const RunState& state) {
  return state.truecolour_mode && is_halved_width(state.width);
}

void expand_and_halve(RunState& state) {
  // Each 5-bit channel becomes channel × 8, and the average of two such values is
  // (a + b) × 4: exact, so the sum of the two 5-bit channels is all that is needed. The three
  // channels of a palette entry are packed one to a byte (blue lowest), so that one addition
  // sums all three of a pair; no sum passes 62, and no sum × 4 passes 248, so no byte carries
  // into the next.
  std::uint32_t packed[PALETTE_COLOURS];
  for (std::size_t i = 0; i < PALETTE_COLOURS; ++i) {
    const Channels5 c = colour_channels(state.palette, i);
    packed[i] = std::uint32_t{c.blue} | std::uint32_t{c.green} << 8 | std::uint32_t{c.red} << 16;
  }

  // With an even width, output pixel k is the average of source pixels 2k and 2k + 1, rows
  // included. One pass from the last pair to the first: the triple of pixel k lies at bytes
  // 3k to 3k + 2, never before the indices 2k and 2k + 1 that it is made from (read first),
  // and never before any index of the pairs still to come (all below 2k).
  std::uint8_t* const pixels = state.pixels;
  const std::size_t outputs =
      static_cast<std::size_t>(state.width / 2) * static_cast<std::size_t>(state.height);
  for (std::size_t k = outputs; k-- > 0;) {
    const std::uint32_t sum = (packed[pixels[2 * k]] + packed[pixels[2 * k + 1]]) * 4;
    std::uint8_t* const out = pixels + TRIPLE_SIZE * k;
    out[0] = static_cast<std::uint8_t>(sum);        // blue
    out[1] = static_cast<std::uint8_t>(sum >> 8);   // green
    out[2] = static_cast<std::uint8_t>(sum >> 16);  // red
  }
  state.width /= 2;
}

void write_truecolour_bmp(const RunState& state, ByteSink& sink) {
  const auto width = static_cast<std::uint32_t>(state.width);
  const auto height = static_cast<std::uint32_t>(state.height);
  const std::uint32_t row_bytes = TRIPLE_SIZE * width;
  const std::uint32_t pad = row_padding(row_bytes);

  write_bitmap_headers(sink, {.file_size = BITMAP_HEADERS_SIZE + (row_bytes + pad) * height,
                              .data_offset = BITMAP_HEADERS_SIZE,
                              .width = state.width,
                              .height = state.height,
                              .bits_per_pixel = TRUECOLOUR_BITS_PER_PIXEL,
                              .colours_used = 0});

  for (std::uint32_t y = height; y-- > 0;) {
    sink_write(sink, state.pixels + std::size_t{y} * row_bytes, row_bytes);
    sink_write_zeros(sink, pad);
  }
}
