// The span-chain encoder (span_chain_format.h describes what it writes). It cuts the picture into
// spans (maximal runs of one index in raster order, across row ends), writes their starts as the
// mask stream, and then replays the decoder's fill pass on a mask of its own: each span that the
// raster scan will meet gets a colour byte, and its chain steps down onto later spans of the same
// index that no chain has coloured yet, with the chain cursor moving exactly as the decoder moves
// it.
#include "codec/encoder.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "codec/decoder.h"
#include "codec/span_chain_format.h"

namespace {

// Chain codes in the order they are tried: straight down first, then ever further sideways.
constexpr std::uint32_t CODE_PREFERENCE[8] = {2, 1, 3, 0, 4, 6, 5, 7};

struct BitWriter {
  std::vector<std::uint8_t> bytes;
  std::uint64_t bit_count = 0;
};

void put_bits(BitWriter& writer, std::uint64_t value, std::uint32_t count) {
  for (std::uint32_t k = count; k-- > 0;) {
    if (writer.bit_count % 8 == 0) writer.bytes.push_back(0);
    const auto bit = static_cast<std::uint8_t>((value >> k) & 1);
    writer.bytes.back() |= static_cast<std::uint8_t>(bit << (7 - writer.bit_count % 8));
    ++writer.bit_count;
  }
}

// The run-length code of `length`.
void put_run_length(BitWriter& writer, std::uint64_t length) {
  assert(length >= 1 && length <= MAX_RUN_LENGTH);
  const std::uint64_t coded = length + 1;
  const auto digits = static_cast<std::uint32_t>(std::bit_width(coded)) - 1;
  put_bits(writer, (std::uint64_t{1} << digits) - 2, digits);  // the prefix and its zero
  put_bits(writer, coded, digits);
}

// The mask stream's runs: span starts and continuation pixels, alternating, starting with span
// starts. A span of one pixel followed by another span lies in a run of span starts. Each run
// is written as soon as the next begins; only the last one may take the overshoot.
BitWriter mask_stream(const Picture& picture, std::int64_t pixel_count,
                      const EncodeOptions& options) {
  BitWriter writer;
  bool run_starts = true;
  std::uint64_t run_length = 0;
  for (std::int64_t p = 0; p < pixel_count; ++p) {
    const bool starts = p == 0 || picture.indices[p] != picture.indices[p - 1];
    if (starts != run_starts) {
      put_run_length(writer, run_length);
      run_starts = starts;
      run_length = 0;
    }
    ++run_length;
  }
  if (run_length > 0) {
    if (run_starts) run_length = std::min(run_length + options.overshoot, MAX_RUN_LENGTH);
    put_run_length(writer, run_length);
  }
  return writer;
}

// The decoder's fill pass, replayed on the encoder's own mask.
struct FillReplay {
  const Picture& picture;
  std::int64_t pixel_count;
  std::vector<std::uint8_t> mask;  // the markers as the decoder will hold them
  // At each span start, where the picture's span ends: at most width x height, below 2^32.
  std::vector<std::uint32_t> span_end;
  BitWriter chains;
  std::vector<std::uint8_t> colours;
};

std::int64_t span_length(const FillReplay& r, std::int64_t index) {
  std::int64_t length = 1;
  while ((r.mask[index + length] & ENDS_SPAN) == 0) ++length;
  return length;
}

// Whether a chain step onto `target` decodes to the picture: the target begins a span that
// neither the raster scan (which has reached `raster`) nor a chain has coloured, and the span
// the decoder measures there is the picture's span, of the chain's index.
bool can_link(const FillReplay& r, std::int64_t target, std::int64_t raster, std::uint8_t colour) {
  return target >= raster && target < r.pixel_count && r.mask[target] == SPAN_START &&
         r.picture.indices[target] == colour &&
         span_length(r, target) == std::int64_t{r.span_end[target]} - target;
}

// The chain of the span at `start`, after the raster position has moved on to `raster`.
void write_chain(FillReplay& r, std::int64_t start, std::int64_t raster, std::uint8_t colour) {
  const std::int64_t width = r.picture.width;
  std::int64_t column = start % width;  // the cursor; its column is never wrapped
  std::int64_t row = start / width;
  for (;;) {
    bool linked = false;
    // A cursor already below the picture would end the chain with the next step.
    for (std::uint32_t k = 0; k < 8 && row < r.picture.height && !linked; ++k) {
      const std::uint32_t code = CODE_PREFERENCE[k];
      const std::int64_t next_column = column + CHAIN_DIRECTIONS[code].dx;
      const std::int64_t next_row = row + CHAIN_DIRECTIONS[code].dy;
      // A step below the picture is outside the format, even where the unwrapped column makes
      // its linear index come back to a pixel of the last row.
      if (next_row >= r.picture.height) continue;
      const std::int64_t target = next_row * width + next_column;
      if (!can_link(r, target, raster, colour)) continue;
      put_bits(r.chains, 1, 1);
      put_bits(r.chains, code, CHAIN_CODE_BITS);
      r.mask[target] = CHAIN_FILLED;
      column = next_column;
      row = next_row;
      linked = true;
    }
    if (!linked) break;
  }
  put_bits(r.chains, 0, 1);
}

void replay_fill_pass(FillReplay& r, bool chains) {
  std::int64_t raster = 0;
  while (raster < r.pixel_count) {
    if ((r.mask[raster] & STOPS_RASTER_SCAN) == 0) {  // coloured by a chain
      ++raster;
      continue;
    }
    const std::int64_t start = raster;
    const std::uint8_t colour = r.picture.indices[start];
    r.colours.push_back(colour);
    raster += span_length(r, start);
    if (chains) {
      write_chain(r, start, raster, colour);
    } else {
      put_bits(r.chains, 0, 1);
    }
  }
}

}  // namespace

// The picture's size is written as it is: a picture of width 0 and height above 0, or one too
// large for the mask buffer, gives a record that the decoder refuses.
std::vector<std::uint8_t> encode_picture(const Picture& picture, const EncodeOptions& options) {
  const std::int64_t pixel_count = std::int64_t{picture.width} * picture.height;
  assert(picture.width >= 0 && picture.width <= MAX_SIDE);
  assert(picture.height >= 0 && picture.height <= MAX_SIDE);
  assert(static_cast<std::int64_t>(picture.indices.size()) >= pixel_count);

  const BitWriter mask = mask_stream(picture, pixel_count, options);

  FillReplay replay{picture, pixel_count, {}, {}, {}, {}};
  replay.mask.assign(static_cast<std::size_t>(pixel_count), CONTINUATION);
  replay.mask.push_back(END_SENTINEL);
  replay.span_end.assign(static_cast<std::size_t>(pixel_count), 0);
  for (std::int64_t p = pixel_count - 1, end = pixel_count; p >= 0; --p) {
    if (p == 0 || picture.indices[p] != picture.indices[p - 1]) {
      replay.mask[p] = SPAN_START;
      replay.span_end[p] = static_cast<std::uint32_t>(end);
      end = p;
    }
  }
  replay_fill_pass(replay, options.chains);

  std::vector<std::uint8_t> record(RECORD_HEADER_SIZE, 0);
  write_be16(record.data() + WIDTH_OFFSET, static_cast<std::uint32_t>(picture.width));
  write_be16(record.data() + HEIGHT_OFFSET, static_cast<std::uint32_t>(picture.height));
  record[UNREAD_BYTE_4] = options.header_byte4;
  record[UNREAD_BYTE_8] = options.header_byte8;
  std::copy(picture.palette, picture.palette + PALETTE_SIZE, record.begin() + PALETTE_OFFSET);

  const auto append = [&record](const std::vector<std::uint8_t>& bytes) {
    const std::size_t offset = record.size();
    record.resize(offset + bytes.size());
    if (!bytes.empty()) std::memcpy(record.data() + offset, bytes.data(), bytes.size());
    return offset;
  };
  const auto append_gap = [&record, &options](std::uint32_t size) {
    record.insert(record.end(), size, options.gap_fill);
  };
  append(mask.bytes);
  append_gap(options.gap_after_mask);
  std::size_t chain_offset = 0;
  std::size_t colour_offset = 0;
  if (options.order == StreamOrder::ChainThenColour) {
    chain_offset = append(replay.chains.bytes);
    append_gap(options.gap_between);
    colour_offset = append(replay.colours);
  } else {
    colour_offset = append(replay.colours);
    append_gap(options.gap_between);
    chain_offset = append(replay.chains.bytes);
  }
  // The stream offsets are 24 bits wide: records are far smaller than 16 MiB.
  write_be24(record.data() + CHAIN_OFFSET_FIELD, static_cast<std::uint32_t>(chain_offset));
  write_be24(record.data() + COLOUR_OFFSET_FIELD, static_cast<std::uint32_t>(colour_offset));
  return record;
}
