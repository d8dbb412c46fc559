#include "harness/oracle_decoder.h"

#include <algorithm>

#include "base/run_state.h"
#include "codec/span_chain_format.h"

namespace {

constexpr std::int64_t HEADER_SIZE = static_cast<std::int64_t>(MASK_STREAM_OFFSET);
constexpr std::int64_t MASK_BYTES = static_cast<std::int64_t>(MASK_SIZE);
// This decoder paints every span in full, as the format describes it, so chains that step down
// through one long span cost it the square of the picture's size. Past this many pixels
// painted it gives no verdict, to keep every fuzz case fast.
constexpr std::int64_t PAINT_BUDGET = 64 * MASK_BYTES;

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

OraclePicture& broken(OraclePicture& picture, const char* limit) {
  picture.broken_limit = limit;
  return picture;
}

}  // namespace

OraclePicture decode_with_oracle(const std::uint8_t* data, std::size_t size) {
  OraclePicture out;
  if (size < static_cast<std::size_t>(HEADER_SIZE)) return broken(out, "shorter than the header");
  Record record{data, static_cast<std::int64_t>(size)};
  const auto width = static_cast<std::int32_t>(read_be16(data + WIDTH_OFFSET));
  const auto height = static_cast<std::int32_t>(read_be16(data + HEIGHT_OFFSET));
  const std::int64_t chain_offset = read_be24(data + CHAIN_OFFSET_FIELD);
  const std::int64_t colour_offset = read_be24(data + COLOUR_OFFSET_FIELD);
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
  Bits bits{&record, HEADER_SIZE};
  bool span_starts = true;
  for (std::int64_t count = 0; count < n; span_starts = !span_starts) {
    int ones = 0;
    while (bits.read(1) == 1) {
      if (++ones > static_cast<int>(MAX_RUN_PREFIX_ONES)) {
        return broken(out, "a run code prefix of 31 ones");
      }
      if (used_past_end()) return broken(out, "the mask stream runs past the record");
    }
    const int digits = ones + 1;
    const std::int64_t length = std::int64_t{bits.read(digits)} + (std::int64_t{1} << digits) - 1;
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
    if ((mask[static_cast<std::size_t>(i)] & STOPS_RASTER_SCAN) == 0) {
      while ((mask[static_cast<std::size_t>(i)] & STOPS_RASTER_SCAN) == 0) ++i;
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
      const ChainStep step = CHAIN_DIRECTIONS[bits.read(static_cast<int>(CHAIN_CODE_BITS))];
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
