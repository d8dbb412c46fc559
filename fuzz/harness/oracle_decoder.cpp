#include "harness/reference_decoder.h"

#include <algorithm>

#include "base/run_state.h"

namespace {

constexpr std::int64_t HEADER_SIZE = 524;
constexpr std::int64_t MASK_STREAM_OFFSET = 524;
constexpr std::int64_t MASK_BYTES = static_cast<std::int64_t>(MASK_SIZE);
constexpr int MAX_PREFIX = 31;  // a prefix of 31 ones makes the run too long for 32 bits
// This decoder paints every span in full, as the format describes it, so chains that step down
// through one long span cost it the square of the picture's size. Past this many pixels
// painted it gives no verdict, to keep every fuzz case fast.
constexpr std::int64_t PAINT_BUDGET = 64 * MASK_BYTES;

constexpr std::uint8_t SPAN_START = 0xC0;
constexpr std::uint8_t CONTINUATION = 0x00;
constexpr std::uint8_t CHAIN_FILLED = 0x7F;
constexpr std::uint8_t END_SENTINEL = 0xFF;
constexpr std::uint8_t STOPS_RASTER = 0x80;  // bit 7
constexpr std::uint8_t ENDS_SPAN = 0x40;     // bit 6

struct Step {
  int dx;
  int dy;
};
constexpr Step DIRECTIONS[8] = {{-2, 1}, {-1, 1}, {0, 1}, {1, 1}, {2, 1}, {-1, 2}, {0, 2}, {1, 2}};

// The record's bytes, zero past its end (where the bit reader's read-ahead may go); remembers
// how far the bits used went.
struct Record {
  const std::uint8_t* data;
  std::int64_t size;
  std::int64_t used_end = HEADER_SIZE;  // one past the last byte whose bits were delivered

  std::uint8_t byte(std::int64_t at) const { return at < size ? data[at] : 0; }
};

// Bits from a start offset on, most significant first.
struct Bits {
  Record* record;
  std::int64_t start;
  std::int64_t delivered = 0;  // bits

  std::uint32_t read(int n) {
    std::uint32_t value = 0;
    for (int k = 0; k < n; ++k) {
      const std::int64_t at = start + delivered / 8;
      const int bit = 7 - static_cast<int>(delivered % 8);
      value = value << 1 | ((record->byte(at) >> bit) & 1u);
      record->used_end = std::max(record->used_end, at + 1);
      ++delivered;
    }
    return value;
  }
};

ReferencePicture& broken(ReferencePicture& picture, const char* limit) {
  picture.broken_limit = limit;
  return picture;
}

std::uint32_t be(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int k = 0; k < bytes; ++k) v = v << 8 | p[k];
  return v;
}

}  // namespace

ReferencePicture reference_decode(const std::uint8_t* data, std::size_t size) {
  ReferencePicture out;
  if (size < static_cast<std::size_t>(HEADER_SIZE)) return broken(out, "shorter than the header");
  Record record{data, static_cast<std::int64_t>(size)};
  const std::int32_t width = static_cast<std::int32_t>(be(data, 2));
  const std::int32_t height = static_cast<std::int32_t>(be(data + 2, 2));
  const std::int64_t chain_offset = be(data + 5, 3);
  const std::int64_t colour_offset = be(data + 9, 3);
  const std::int64_t n = std::int64_t{width} * height;
  out.width = width;
  out.height = height;
  if (n + 1 > MASK_BYTES) return broken(out, "too large for the mask buffer");
  if (width == 0 && height > 0) return broken(out, "zero width");
  auto used_past_end = [&] { return record.used_end > record.size; };

  static std::vector<std::uint8_t> mask(MASK_SIZE);
  std::vector<std::uint8_t>& pixels = out.pixels;
  pixels.assign(static_cast<std::size_t>(n), 0);
  std::fill_n(mask.begin(), n, CONTINUATION);
  mask[static_cast<std::size_t>(n)] = END_SENTINEL;

  // The mask pass: alternating runs of span starts and of continuation pixels.
  Bits bits{&record, MASK_STREAM_OFFSET};
  bool span_starts = true;
  for (std::int64_t count = 0; count < n; span_starts = !span_starts) {
    int prefix = 1;
    while (bits.read(1) == 1) {
      if (++prefix > MAX_PREFIX) return broken(out, "a run code prefix of 31 ones");
      if (used_past_end()) return broken(out, "the mask stream runs past the record");
    }
    const std::int64_t length = std::int64_t{bits.read(prefix)} + (std::int64_t{1} << prefix) - 1;
    if (used_past_end()) return broken(out, "the mask stream runs past the record");
    if (span_starts) {
      if (count + length > MASK_BYTES) return broken(out, "span starts past the mask buffer");
      std::fill_n(mask.begin() + count, length, SPAN_START);
    }
    count += length;
  }

  // The fill pass: the raster scan colours each span that no chain reached, then follows its
  // chain down the picture.
  auto span_length = [&](std::int64_t from) {
    std::int64_t length = 1;
    while ((mask[static_cast<std::size_t>(from + length)] & ENDS_SPAN) == 0) ++length;
    return length;
  };
  bits = Bits{&record, chain_offset};
  std::int64_t colour_at = colour_offset;
  std::int64_t painted = 0;
  std::int64_t i = 0;  // the raster position, as a linear index (the width is at least 1 here)
  while (i < n) {
    if ((mask[static_cast<std::size_t>(i)] & STOPS_RASTER) == 0) {
      while ((mask[static_cast<std::size_t>(i)] & STOPS_RASTER) == 0) ++i;
      continue;
    }
    const std::int64_t length = span_length(i);
    if (colour_at >= record.size) return broken(out, "the colour stream runs past the record");
    const std::uint8_t colour = data[colour_at++];
    if ((painted += length) > PAINT_BUDGET) return broken(out, "too much painting to check");
    std::fill_n(pixels.begin() + i, length, colour);
    std::int64_t column = i % width;
    std::int64_t row = i / width;
    i += length;
    while (true) {
      const std::uint32_t more = bits.read(1);
      if (used_past_end()) return broken(out, "the chain stream runs past the record");
      if (more == 0) break;
      const Step step = DIRECTIONS[bits.read(3)];
      if (used_past_end()) return broken(out, "the chain stream runs past the record");
      column += step.dx;
      row += step.dy;
      const std::int64_t j = row * width + column;
      if (row >= height || j < 0 || j >= n) return broken(out, "a chain step leaves the picture");
      const std::int64_t reached = span_length(j);
      if ((painted += reached) > PAINT_BUDGET) return broken(out, "too much painting to check");
      std::fill_n(pixels.begin() + j, reached, colour);
      mask[static_cast<std::size_t>(j)] = CHAIN_FILLED;
    }
  }
  out.within_limits = true;
  return out;
}
