// The span-chain encoder (span_chain_format.h describes what it writes). It cuts the picture into
// spans (maximal runs of one index in raster order, across row ends), writes their starts as the
// mask stream, and then replays the decoder's fill pass on a mask of its own: each span that the
// raster scan will meet gets a colour byte, and its chain steps down onto later spans of the same
// index that no chain has coloured yet, with the chain cursor moving exactly as the decoder moves
// it.
#include "codec/encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>

#include "codec/decoder.h"
#include "codec/span_chain_format.h"

namespace {

// Chain codes in the order they are tried: straight down first, then ever further sideways.
constexpr std::uint32_t CODE_PREFERENCE[8] = {2, 1, 3, 0, 4, 6, 5, 7};

// Bits gathered most significant first into a word, and written out a byte at a time: `bytes`
// holds every whole byte, `pending` the bits after them (fewer than 8, in the low bits of
// `word`). finish() writes those, padded with zeros, as the last byte.
struct BitWriter {
  std::vector<std::uint8_t> bytes;
  std::uint64_t word = 0;
  std::uint32_t pending = 0;
};

void put_bits(BitWriter& writer, std::uint64_t value, std::uint32_t count) {
  if (count > 32) {  // the high bits first
    put_bits(writer, value >> 32, count - 32);
    count = 32;
  }
  // Fewer than 8 pending and at most 32 new: the word holds them all (bits above them are
  // never read).
  writer.word = writer.word << count | (value & ((std::uint64_t{1} << count) - 1));
  writer.pending += count;
  while (writer.pending >= 8) {
    writer.pending -= 8;
    writer.bytes.push_back(static_cast<std::uint8_t>(writer.word >> writer.pending));
  }
}

void finish(BitWriter& writer) {
  if (writer.pending == 0) return;
  writer.bytes.push_back(static_cast<std::uint8_t>(writer.word << (8 - writer.pending)));
  writer.word = 0;
  writer.pending = 0;
}

// The run-length code of `length`.
void put_run_length(BitWriter& writer, std::uint64_t length) {
  assert(length >= 1 && length <= MAX_RUN_LENGTH);
  const std::uint64_t coded = length + 1;
  const auto digits = static_cast<std::uint32_t>(std::bit_width(coded)) - 1;
  const std::uint64_t prefix = (std::uint64_t{1} << digits) - 2;  // its ones and the zero
  const std::uint64_t rest = coded & ((std::uint64_t{1} << digits) - 1);
  if (2 * digits <= 32) {  // both in one
    put_bits(writer, prefix << digits | rest, 2 * digits);
  } else {
    put_bits(writer, prefix, digits);
    put_bits(writer, rest, digits);
  }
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
  finish(writer);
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

// The span the decoder measures from a span start (to the next marker that ends a span) is the
// picture's span: its other pixels are continuation markers, which no chain step changes, and
// the pixel after it is a span start, chained or not, or the end sentinel.
std::int64_t span_length(const FillReplay& r, std::int64_t start) {
  return std::int64_t{r.span_end[start]} - start;
}

// Whether a chain step onto `target` decodes to the picture: the target begins a span that
// neither the raster scan (which has reached `raster`) nor a chain has coloured, of the chain's
// index.
bool can_link(const FillReplay& r, std::int64_t target, std::int64_t raster, std::uint8_t colour) {
  return target >= raster && target < r.pixel_count && r.mask[target] == SPAN_START &&
         r.picture.indices[target] == colour;
}

// Where the raster scan, at a marker it passes over, stops next: the first marker at or after
// `from` that stops it, eight markers at a time (the mask ends in end sentinels, which do).
std::int64_t next_stop(const FillReplay& r, std::int64_t from) {
  constexpr std::uint64_t STOPS = 0x0101010101010101ULL * STOPS_RASTER_SCAN;
  const std::uint8_t* mask = r.mask.data();
  for (;; from += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, mask + from, sizeof word);
    const std::uint64_t stops = word & STOPS;
    if (stops == 0) continue;
    // The first in memory: the lowest byte of a little-endian word, the highest of a big-endian.
    const int bit = std::endian::native == std::endian::little ? std::countr_zero(stops)
                                                               : std::countl_zero(stops);
    return from + bit / 8;
  }
}

// The bytes of `word` equal to `byte`, each as its top bit (0x80) and exactly: no other bit set.
std::uint64_t bytes_equal(std::uint64_t word, std::uint8_t byte) {
  constexpr std::uint64_t LOW7 = 0x7F7F7F7F7F7F7F7FULL;
  const std::uint64_t x = word ^ (0x0101010101010101ULL * byte);
  return ~(((x & LOW7) + LOW7) | x | LOW7);
}

std::uint64_t load_word(const std::uint8_t* p) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The candidates of one row of chain steps: `count` targets side by side from the linear index
// `first`, the first of them the step of code `first_code`. Sets the bit of each code whose
// target can_link takes. Eight markers and eight indices are compared at once where the words
// lie inside the picture (on a little-endian machine, where a word's first byte is its lowest).
std::uint32_t linkable_codes(const FillReplay& r, std::int64_t first, std::uint32_t count,
                             std::uint32_t first_code, std::int64_t raster, std::uint8_t colour) {
  if (std::endian::native == std::endian::little && first >= 0 && first + 8 <= r.pixel_count) {
    // Only the first `count`, and only those the raster scan has not passed.
    const std::int64_t passed = std::clamp<std::int64_t>(raster - first, 0, count);
    if (passed == count) return 0;
    const std::uint64_t wanted =
        ((std::uint64_t{1} << (8 * count)) - 1) & ~((std::uint64_t{1} << (8 * passed)) - 1);
    const std::uint64_t hits = bytes_equal(load_word(r.mask.data() + first), SPAN_START) &
                               bytes_equal(load_word(r.picture.indices.data() + first), colour) &
                               wanted;
    // The top bit of byte i to bit i: the multiplication moves each to bit 56 + i, with no
    // two products on one bit.
    const auto gathered = static_cast<std::uint32_t>(((hits >> 7) * 0x0102040810204080ULL) >> 56);
    return gathered << first_code;
  }
  std::uint32_t codes = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (can_link(r, first + i, raster, colour)) codes |= 1u << (first_code + i);
  }
  return codes;
}

// For each set of codes that can be taken, the one chosen: the first in CODE_PREFERENCE.
constexpr std::array<std::uint8_t, 256> PREFERRED = [] {
  std::array<std::uint8_t, 256> preferred{};
  for (std::uint32_t codes = 1; codes < 256; ++codes) {
    for (const std::uint32_t code : CODE_PREFERENCE) {
      if ((codes >> code & 1) != 0) {
        preferred[codes] = static_cast<std::uint8_t>(code);
        break;
      }
    }
  }
  return preferred;
}();

// The chain of the span at `start`, after the raster position has moved on to `raster`. Each
// step takes the first code of CODE_PREFERENCE whose target can_link takes; codes 0 to 4 step
// onto five pixels side by side in the next row, 5 to 7 onto three in the row after.
void write_chain(FillReplay& r, std::int64_t start, std::int64_t raster, std::uint8_t colour) {
  static_assert(CHAIN_DIRECTIONS[0].dx == -2 && CHAIN_DIRECTIONS[4].dx == 2 &&
                CHAIN_DIRECTIONS[4].dy == 1 && CHAIN_DIRECTIONS[5].dx == -1 &&
                CHAIN_DIRECTIONS[7].dx == 1 && CHAIN_DIRECTIONS[7].dy == 2);
  const std::int64_t width = r.picture.width;
  const std::int64_t height = r.picture.height;
  // The cursor; its column is never wrapped. (Every linear index is below 2^32.)
  const auto linear = static_cast<std::uint32_t>(start);
  std::int64_t column = linear % static_cast<std::uint32_t>(width);
  std::int64_t row = linear / static_cast<std::uint32_t>(width);
  // A step below the picture is outside the format, even where the unwrapped column makes its
  // linear index come back to a pixel of the last row; a cursor already below the picture
  // would end the chain with the next step.
  while (row + 1 < height) {
    std::uint32_t codes = linkable_codes(r, (row + 1) * width + column - 2, 5, 0, raster, colour);
    if (row + 2 < height) {
      codes |= linkable_codes(r, (row + 2) * width + column - 1, 3, 5, raster, colour);
    }
    if (codes == 0) break;
    const std::uint32_t code = PREFERRED[codes];
    put_bits(r.chains, 0b1000 | code, 1 + CHAIN_CODE_BITS);  // a step, and its code
    column += CHAIN_DIRECTIONS[code].dx;
    row += CHAIN_DIRECTIONS[code].dy;
    r.mask[static_cast<std::size_t>(row * width + column)] = CHAIN_FILLED;
  }
  put_bits(r.chains, 0, 1);
}

void replay_fill_pass(FillReplay& r, bool chains) {
  std::int64_t raster = 0;
  while (raster < r.pixel_count) {
    if ((r.mask[raster] & STOPS_RASTER_SCAN) == 0) {  // coloured by a chain
      raster = next_stop(r, raster + 1);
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
  replay.mask.insert(replay.mask.end(), 8, END_SENTINEL);  // the sentinel, and room to read words
  replay.span_end.assign(static_cast<std::size_t>(pixel_count), 0);
  for (std::int64_t p = pixel_count - 1, end = pixel_count; p >= 0; --p) {
    if (p == 0 || picture.indices[p] != picture.indices[p - 1]) {
      replay.mask[p] = SPAN_START;
      replay.span_end[p] = static_cast<std::uint32_t>(end);
      end = p;
    }
  }
  replay_fill_pass(replay, options.chains);
  finish(replay.chains);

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
