/*
 * Writes headers, palette and rows in file order; nothing goes back to fill in a size, so the
 * sizes are worked out first. A failed write shows only in the sink's flag, which is left to the
 * caller to check.
 */
#include "output/palette_bmp.h"

#include "output/bitmap_header.h"
#include "output/colour.h"

namespace {
constexpr std::uint32_t PALETTE_ENTRY_SIZE = 4;  // blue, green, red, 0
constexpr std::uint32_t PALETTE_BYTES = PALETTE_ENTRY_SIZE * PALETTE_COLOURS;
constexpr std::uint16_t PALETTE_BITS_PER_PIXEL = 8;
}  // namespace

void write_palette_bmp(const RunState& state, ByteSink& sink) {
  const auto width = static_cast<std::uint32_t>(state.width);
  const auto height = static_cast<std::uint32_t>(state.height);
  const std::uint32_t pad = row_padding(width);
  const std::uint32_t data_offset = BITMAP_HEADERS_SIZE + PALETTE_BYTES;

  // For 510 by 10 pixels the padding is 2, so the file has 1,078 + 512 * 10 = 6,198 bytes.
  write_bitmap_headers(sink, {.file_size = data_offset + (width + pad) * height,
                              .data_offset = data_offset,
                              .width = state.width,
                              .height = state.height,
                              .bits_per_pixel = PALETTE_BITS_PER_PIXEL,
                              .colours_used = PALETTE_COLOURS});

  std::uint8_t entries[PALETTE_BYTES];
  for (std::size_t i = 0; i < PALETTE_COLOURS; ++i) {
    const Channels5 c = colour_channels(state.palette, i);
    // The brightest channel value, 31, becomes 248, not 255.
    entries[4 * i] = static_cast<std::uint8_t>(c.blue * 8);
    entries[4 * i + 1] = static_cast<std::uint8_t>(c.green * 8);
    entries[4 * i + 2] = static_cast<std::uint8_t>(c.red * 8);
    entries[4 * i + 3] = 0;
  }
  sink_write(sink, entries, sizeof entries);

  // The test comes before the decrement, so a height of 3 gives rows 2, 1, 0 and the unsigned `y`
  // never wraps inside the loop.
  for (std::uint32_t y = height; y-- > 0;) {
    sink_write(sink, state.pixels + std::size_t{y} * width, width);
    sink_write_zeros(sink, pad);
  }
}
