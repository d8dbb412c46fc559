#include "output/png.h"

#include <zlib.h>

#include <cstddef>
#include <cstring>

#include "output/colour.h"

namespace {

constexpr std::uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t BIT_DEPTH = 8;
constexpr std::uint8_t COLOUR_TYPE_RGB = 2;
constexpr std::uint8_t COLOUR_TYPE_PALETTE = 3;
constexpr std::size_t IHDR_SIZE = 13;
constexpr std::size_t PLTE_SIZE = 3 * PALETTE_COLOURS;

// The deflated rows go to the sink one IDAT chunk per full block of this many bytes.
constexpr std::size_t IDAT_BLOCK = 32 * 1024;
// Filtered bytes go to zlib this many at a time: whole triples, so that a block can be turned
// from blue, green, red into red, green, blue on its own.
constexpr std::size_t FILTER_BLOCK = 3 * 1024;

enum FilterType : std::uint8_t { NONE = 0, SUB = 1, UP = 2, AVERAGE = 3, PAETH = 4 };
constexpr int FILTER_TYPES = 5;

// How the picture's bytes become the file's: palette indices stay as they are; the halved
// picture's triples are blue, green, red and the file's red, green, blue.
struct Layout {
  std::uint8_t colour_type;
  std::size_t bytes_per_pixel;
};
constexpr Layout PALETTE_LAYOUT = {COLOUR_TYPE_PALETTE, 1};
constexpr Layout RGB_LAYOUT = {COLOUR_TYPE_RGB, 3};

void put_be32(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value >> 24);
  p[1] = static_cast<std::uint8_t>(value >> 16);
  p[2] = static_cast<std::uint8_t>(value >> 8);
  p[3] = static_cast<std::uint8_t>(value);
}

// One chunk: length, type, data, and the CRC-32 of type and data.
void write_chunk(ByteSink& sink, const char (&type)[5], const std::uint8_t* data,
                 std::size_t size) {
  std::uint8_t head[8];
  put_be32(head, static_cast<std::uint32_t>(size));
  std::memcpy(head + 4, type, 4);
  uLong crc = crc32(0, head + 4, 4);
  if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));  // a null `data` would reset it
  std::uint8_t tail[4];
  put_be32(tail, static_cast<std::uint32_t>(crc));
  sink_write(sink, head, sizeof head);
  sink_write(sink, data, size);
  sink_write(sink, tail, sizeof tail);
}

}  // namespace

// zlib's compressor: set up once (it takes about 256 KiB) and reset for each picture, so that
// no picture allocates.
struct PngDeflater::State {
  z_stream stream{};
  bool ready = false;
  int level = 0;
  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (ready) deflateEnd(&stream);
  }
};

PngDeflater::PngDeflater() : state(std::make_unique<State>()) {}
PngDeflater::~PngDeflater() = default;

namespace {

using Deflater = PngDeflater::State;

z_stream* start_deflate(Deflater& deflater, int level) {
  if (!deflater.ready) {
    if (deflateInit(&deflater.stream, level) != Z_OK) return nullptr;
    deflater.ready = true;
    deflater.level = level;
    return &deflater.stream;
  }
  if (deflateReset(&deflater.stream) != Z_OK) return nullptr;
  if (level != deflater.level) {
    if (deflateParams(&deflater.stream, level, Z_DEFAULT_STRATEGY) != Z_OK) return nullptr;
    deflater.level = level;
  }
  return &deflater.stream;
}

// The zlib stream of the rows on its way into IDAT chunks.
struct IdatWriter {
  ByteSink& sink;
  z_stream& stream;
  std::uint8_t out[IDAT_BLOCK];
};

// Hands `size` bytes to zlib (all that is left, and the end of the stream, with Z_FINISH) and
// writes every full block of its output as an IDAT chunk; after Z_FINISH, the rest too.
bool deflate_into_idat(IdatWriter& w, const std::uint8_t* data, std::size_t size, int flush) {
  w.stream.next_in = const_cast<Bytef*>(data);  // zlib's interface; it only reads them
  w.stream.avail_in = static_cast<uInt>(size);
  for (;;) {
    const int result = deflate(&w.stream, flush);
    if (result == Z_STREAM_ERROR) return false;
    const bool full = w.stream.avail_out == 0;
    if (full || result == Z_STREAM_END) {
      write_chunk(w.sink, "IDAT", w.out, IDAT_BLOCK - w.stream.avail_out);
      w.stream.next_out = w.out;
      w.stream.avail_out = IDAT_BLOCK;
      if (w.sink.failed) return false;
    }
    if (result == Z_STREAM_END) return true;
    if (!full && flush == Z_NO_FLUSH) return true;  // zlib has taken all the input
  }
}

// The predictor of the Paeth filter: of a (left), b (above) and c (above left), the one
// nearest to a + b - c, ties in that order.
std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p;
  const int pb = p > b ? p - b : b - p;
  const int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  if (pb <= pc) return static_cast<std::uint8_t>(b);
  return static_cast<std::uint8_t>(c);
}

// The neighbours of byte i of a row: a the byte one pixel to the left, b the one above, c the
// one above left; 0 outside the picture. `above` is null for the top row.
struct Neighbours {
  int a, b, c;
};
Neighbours neighbours(const std::uint8_t* row, const std::uint8_t* above, std::size_t i,
                      std::size_t bpp) {
  const bool left = i >= bpp;
  return {left ? row[i - bpp] : 0, above != nullptr ? above[i] : 0,
          above != nullptr && left ? above[i - bpp] : 0};
}

std::uint8_t filtered(std::uint8_t type, int x, Neighbours n) {
  int predicted = 0;
  switch (type) {
    case SUB:
      predicted = n.a;
      break;
    case UP:
      predicted = n.b;
      break;
    case AVERAGE:
      predicted = (n.a + n.b) >> 1;
      break;
    case PAETH:
      predicted = paeth(n.a, n.b, n.c);
      break;
    default:
      break;
  }
  return static_cast<std::uint8_t>(x - predicted);
}

// A filtered byte taken as a signed value, without its sign.
std::uint32_t magnitude(int value) {
  const auto byte = static_cast<std::uint8_t>(value);
  return byte < 128 ? byte : 256u - byte;
}

// Adds to each filter type's cost the magnitudes of bytes `begin` to `size` of the row
// filtered that way; every byte from `begin` on has a left neighbour.
template <bool HasAbove>
void add_costs(const std::uint8_t* row, const std::uint8_t* above, std::size_t begin,
               std::size_t size, std::size_t bpp, std::uint32_t (&cost)[FILTER_TYPES]) {
  std::uint32_t none = 0, sub = 0, up = 0, average = 0, paeth_cost = 0;
  for (std::size_t i = begin; i < size; ++i) {
    const int x = row[i];
    const int a = row[i - bpp];
    const int b = HasAbove ? above[i] : 0;
    const int c = HasAbove ? above[i - bpp] : 0;
    none += magnitude(x);
    sub += magnitude(x - a);
    up += magnitude(x - b);
    average += magnitude(x - ((a + b) >> 1));
    paeth_cost += magnitude(x - paeth(a, b, c));
  }
  cost[NONE] += none;
  cost[SUB] += sub;
  cost[UP] += up;
  cost[AVERAGE] += average;
  cost[PAETH] += paeth_cost;
}

// The filter type whose output has the smallest sum of the bytes taken as signed values.
std::uint8_t choose_filter(const std::uint8_t* row, const std::uint8_t* above, std::size_t size,
                           std::size_t bpp) {
  std::uint32_t cost[FILTER_TYPES] = {};
  const std::size_t first = bpp < size ? bpp : size;  // the bytes without a left neighbour
  for (std::size_t i = 0; i < first; ++i) {
    const Neighbours n = neighbours(row, above, i, bpp);
    for (std::uint8_t type = 0; type < FILTER_TYPES; ++type) {
      cost[type] += magnitude(filtered(type, row[i], n));
    }
  }
  if (above != nullptr) {
    add_costs<true>(row, above, first, size, bpp, cost);
  } else {
    add_costs<false>(row, above, first, size, bpp, cost);
  }
  std::uint8_t best = NONE;
  for (std::uint8_t type = 1; type < FILTER_TYPES; ++type) {
    if (cost[type] < cost[best]) best = type;
  }
  return best;
}

// One row: its filter type byte, then the row filtered (and turned into red, green, blue).
bool write_row(IdatWriter& w, const Layout& layout, PngFilter filter, const std::uint8_t* row,
               const std::uint8_t* above, std::size_t size) {
  const std::size_t bpp = layout.bytes_per_pixel;
  const std::uint8_t type =
      filter == PngFilter::None ? std::uint8_t{NONE} : choose_filter(row, above, size, bpp);
  if (!deflate_into_idat(w, &type, 1, Z_NO_FLUSH)) return false;
  if (type == NONE && bpp == 1) return deflate_into_idat(w, row, size, Z_NO_FLUSH);

  std::uint8_t block[FILTER_BLOCK];
  for (std::size_t begin = 0; begin < size; begin += FILTER_BLOCK) {
    const std::size_t end = size - begin < FILTER_BLOCK ? size : begin + FILTER_BLOCK;
    for (std::size_t i = begin; i < end; ++i) {
      block[i - begin] = filtered(type, row[i], neighbours(row, above, i, bpp));
    }
    // Each channel is filtered against the same channel of its neighbours, so filtering the
    // blue, green, red bytes and then swapping blue and red gives the red, green, blue bytes
    // filtered.
    if (layout.colour_type == COLOUR_TYPE_RGB) {
      for (std::size_t k = 0; k + 2 < end - begin; k += 3) {
        const std::uint8_t blue = block[k];
        block[k] = block[k + 2];
        block[k + 2] = blue;
      }
    }
    if (!deflate_into_idat(w, block, end - begin, Z_NO_FLUSH)) return false;
  }
  return true;
}

PngWrite write_png(const RunState& state, ByteSink& sink, PngSettings settings,
                   const Layout& layout, Deflater& deflater) {
  if (state.width <= 0 || state.height <= 0) return PngWrite::NoPicture;
  z_stream* const stream = start_deflate(deflater, settings.level);
  if (stream == nullptr) return PngWrite::Failed;

  sink_write(sink, SIGNATURE, sizeof SIGNATURE);
  std::uint8_t header[IHDR_SIZE] = {};
  put_be32(header, static_cast<std::uint32_t>(state.width));
  put_be32(header + 4, static_cast<std::uint32_t>(state.height));
  header[8] = BIT_DEPTH;
  header[9] = layout.colour_type;  // compression, filter method and interlace stay 0
  write_chunk(sink, "IHDR", header, sizeof header);

  if (layout.colour_type == COLOUR_TYPE_PALETTE) {
    std::uint8_t entries[PLTE_SIZE];
    for (std::size_t i = 0; i < PALETTE_COLOURS; ++i) {
      const Channels5 c = colour_channels(state.palette, i);
      entries[3 * i] = static_cast<std::uint8_t>(c.red * 8);
      entries[3 * i + 1] = static_cast<std::uint8_t>(c.green * 8);
      entries[3 * i + 2] = static_cast<std::uint8_t>(c.blue * 8);
    }
    write_chunk(sink, "PLTE", entries, sizeof entries);
  }
  if (sink.failed) return PngWrite::Failed;

  IdatWriter w{sink, *stream, {}};
  stream->next_out = w.out;
  stream->avail_out = IDAT_BLOCK;
  const std::size_t row_bytes = layout.bytes_per_pixel * static_cast<std::size_t>(state.width);
  const std::uint8_t* above = nullptr;
  for (std::int32_t y = 0; y < state.height; ++y) {
    const std::uint8_t* const row = state.pixels + static_cast<std::size_t>(y) * row_bytes;
    if (!write_row(w, layout, settings.filter, row, above, row_bytes)) return PngWrite::Failed;
    above = row;
  }
  if (!deflate_into_idat(w, nullptr, 0, Z_FINISH)) return PngWrite::Failed;

  write_chunk(sink, "IEND", nullptr, 0);
  return sink.failed ? PngWrite::Failed : PngWrite::Written;
}

}  // namespace

PngWrite write_palette_png(const RunState& state, ByteSink& sink, PngSettings settings) {
  PngDeflater deflater;
  return write_palette_png(state, sink, deflater, settings);
}

PngWrite write_palette_png(const RunState& state, ByteSink& sink, PngDeflater& deflater,
                           PngSettings settings) {
  return write_png(state, sink, settings, PALETTE_LAYOUT, *deflater.state);
}

PngWrite write_rgb_png(const RunState& state, ByteSink& sink, PngSettings settings) {
  PngDeflater deflater;
  return write_rgb_png(state, sink, deflater, settings);
}

PngWrite write_rgb_png(const RunState& state, ByteSink& sink, PngDeflater& deflater,
                       PngSettings settings) {
  return write_png(state, sink, settings, RGB_LAYOUT, *deflater.state);
}
