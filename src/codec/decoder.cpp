// The span-chain decoder. It decodes exactly as the reference decoder (reference_decoder.cpp),
// the plain reading of the algorithm, and refuses exactly the same records, but does the work
// in bigger steps:
// - bit streams pass through a 64-bit buffer, and a run-length code is read whole: its prefix
//   of ones is counted with one instruction;
// - markers are tested 8 at a time, as the bytes of one 64-bit word, and the raster scan walks
//   from stop to stop through a word's bits instead of reloading it;
// - the fill pass stores a span's colour at its first pixel only, and one last pass over the
//   picture (expand_spans) gives every pixel its span's colour, 8 pixels at a time; so a chain
//   step costs a marker and a pixel store, and no span is measured;
// - the raster position is a linear index, with its row kept incrementally, so that no
//   division finds a span's row.
// span_chain_format.h describes the record and the decoding rules.
#include "codec/decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "codec/span_chain_format.h"

static_assert(RECORD_HEADER_SIZE == MASK_STREAM_OFFSET,
              "the header ends where the mask stream begins");

namespace {

constexpr bool LITTLE_ENDIAN_HOST = std::endian::native == std::endian::little;
static_assert(LITTLE_ENDIAN_HOST || std::endian::native == std::endian::big);

// A marker byte, or bit of one, repeated in the 8 lanes of a word.
constexpr std::uint64_t lanes(std::uint8_t byte) { return byte * 0x0101010101010101u; }

std::uint64_t load_u64(const std::uint8_t* p) {
  std::uint64_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}
void store_u64(std::uint8_t* p, std::uint64_t value) { std::memcpy(p, &value, sizeof value); }
std::uint64_t load_be64(const std::uint8_t* p) {
  const std::uint64_t value = load_u64(p);
  if constexpr (LITTLE_ENDIAN_HOST) return __builtin_bswap64(value);
  return value;
}

// 8 bytes as a word whose lane k (bits 8k to 8k + 7) is the byte at p + k, on any host.
std::uint64_t load_lanes(const std::uint8_t* p) {
  const std::uint64_t value = load_u64(p);
  if constexpr (LITTLE_ENDIAN_HOST) return value;
  return __builtin_bswap64(value);
}
void store_lanes(std::uint8_t* p, std::uint64_t value) {
  if constexpr (!LITTLE_ENDIAN_HOST) value = __builtin_bswap64(value);
  store_u64(p, value);
}

// The first lane of a word of lanes that has a bit of `hits` (hits != 0).
std::size_t first_lane(std::uint64_t hits) {
  return static_cast<std::size_t>(std::countr_zero(hits)) / 8;
}

// A bit stream of the record: the bits of its bytes from a start offset on, most significant
// bit first. `bits` holds the next `count` of them at its top (after a refill at least 56);
// bytes at or past the record's end read as zero. A record whose stream is used past its end is
// truncated; since the bits there are zeros, which end every run-length prefix and every chain,
// a pass can go on to its end and ask `past_end` once (the reference stops at the first such
// bit, but the refusal is the same: nothing but Truncated can follow it).
struct BitStream {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t next;    // the byte that the next refill loads first
  std::uint64_t bits;  // left-aligned; below the top `count` bits, zeros or the bits that follow
  unsigned count;
  std::size_t end_bit;  // bits delivered from here on lie past the record's end
};

// By value, so that the stream's address never escapes and its fields can stay in registers.
[[gnu::noinline]] BitStream refilled_near_end(BitStream s) {
  while (s.count <= 56) {
    const std::uint64_t byte = s.next < s.size ? s.data[s.next] : 0;
    s.bits |= byte << (56 - s.count);
    ++s.next;
    s.count += 8;
  }
  return s;
}

// The hot helpers are forced inline: the bit stream's fields then stay in registers.
[[gnu::always_inline]] inline void refill(BitStream& s) {
  if (s.next + 8 <= s.size) [[likely]] {
    // The bits of the word that don't fit in whole bytes are the next bits of the stream, so
    // the following refill ORs the same values over them.
    s.bits |= load_be64(s.data + s.next) >> s.count;
    const unsigned whole_bytes = (63 - s.count) / 8;
    s.next += whole_bytes;
    s.count += whole_bytes * 8;
  } else {
    s = refilled_near_end(s);
  }
}

BitStream start_stream(const std::uint8_t* record, std::size_t size, std::size_t start) {
  // A stream that starts past the end is truncated by its first bit, not before.
  BitStream s{record, size, start, 0, 0, std::max(size, start) * 8};
  refill(s);
  return s;
}

[[gnu::always_inline]] inline void consume(BitStream& s, unsigned n) {
  s.bits <<= n;
  s.count -= n;
}

// True when a consumed bit lies at or past the record's end.
bool past_end(const BitStream& s) { return s.next * 8 - s.count > s.end_bit; }

// Short runs, decoded several at a time. Most codes of a picture with fine detail are 2 or 4
// bits long (runs of 1 to 6 pixels), so the next 8 bits of the mask stream usually hold a few
// whole codes. For each value of those 8 bits, SHORT_RUNS gives the markers of the whole codes
// at their start that together cover at most 8 pixels, written as if the first of them were a
// run of span starts, with how many bits and pixels they take and whether their number is odd.
constexpr unsigned SHORT_RUN_BITS = 8;
constexpr std::size_t SHORT_RUN_PIXELS = 8;

struct ShortRuns {
  std::uint64_t markers;  // lane k: the marker of pixel k; lanes past `pixels` hold anything
  std::uint8_t bits;      // 0: not even one whole code of at most 8 pixels
  std::uint8_t pixels;
  bool odd;  // an odd number of runs: the kind of the next run changes
};

constexpr std::array<ShortRuns, 1u << SHORT_RUN_BITS> make_short_runs() {
  std::array<ShortRuns, 1u << SHORT_RUN_BITS> table{};
  for (unsigned value = 0; value < table.size(); ++value) {
    ShortRuns entry{0, 0, 0, false};
    unsigned used = 0;  // bits of `value` taken by whole codes
    for (;;) {
      // The code that starts `used` bits into the value: ones, a zero, ones + 1 digits.
      unsigned ones = 0;
      while (used + ones < SHORT_RUN_BITS && ((value >> (SHORT_RUN_BITS - 1 - used - ones)) & 1))
        ++ones;
      const unsigned digits = ones + 1;
      const unsigned code_bits = ones + 1 + digits;
      if (used + code_bits > SHORT_RUN_BITS) break;
      const unsigned tail = (value >> (SHORT_RUN_BITS - used - code_bits)) & ((1u << digits) - 1);
      const unsigned length = tail + (1u << digits) - 1;
      if (entry.pixels + length > SHORT_RUN_PIXELS) break;
      if (!entry.odd) {  // a run of span starts
        for (unsigned k = entry.pixels; k < entry.pixels + length; ++k) {
          entry.markers |= std::uint64_t{SPAN_START} << (8 * k);
        }
      }
      entry.pixels = static_cast<std::uint8_t>(entry.pixels + length);
      entry.odd = !entry.odd;
      used += code_bits;
    }
    entry.bits = static_cast<std::uint8_t>(used);
    table[value] = entry;
  }
  return table;
}
constexpr std::array<ShortRuns, 1u << SHORT_RUN_BITS> SHORT_RUNS = make_short_runs();

// The mask pass. Every marker 0 to N - 1 is written, by the run that covers it (runs of
// continuation pixels write CONTINUATION), in order; so short runs may store 8 or 16 markers
// ahead, and the runs after them put the right ones there. Runs are clipped at N.
Result<void> mask_pass(std::uint8_t* mask, std::size_t pixel_count, const std::uint8_t* record,
                       std::size_t record_size) {
  BitStream s = start_stream(record, record_size, MASK_STREAM_OFFSET);
  std::size_t covered = 0;
  bool span_starts = true;
  while (covered < pixel_count) {
    // At least 31 bits in hand: the prefix is counted exactly, or is known to be too long.
    if (s.count < 32) refill(s);
    const ShortRuns& runs = SHORT_RUNS[s.bits >> (64 - SHORT_RUN_BITS)];
    if (runs.bits != 0 && covered + SHORT_RUN_PIXELS <= pixel_count) {
      // Runs of span starts become runs of continuation pixels and back by flipping bits 7, 6.
      const std::uint64_t flip = span_starts ? 0 : lanes(SPAN_START ^ CONTINUATION);
      store_lanes(mask + covered, runs.markers ^ flip);
      covered += runs.pixels;
      consume(s, runs.bits);
      span_starts = span_starts != runs.odd;
      continue;
    }
    const auto ones = static_cast<unsigned>(std::countl_one(s.bits));
    if (ones > MAX_RUN_PREFIX_ONES) return Error{ErrorCode::BadRunLength};
    const unsigned digits = ones + 1;
    const unsigned code_bits = ones + 1 + digits;
    std::uint64_t value;  // the digits
    if (code_bits <= s.count) {
      value = (s.bits >> (64 - code_bits)) & ((std::uint64_t{1} << digits) - 1);
      consume(s, code_bits);
    } else {
      consume(s, ones + 1);
      refill(s);
      value = s.bits >> (64 - digits);
      consume(s, digits);
    }
    const std::uint64_t length = value + (std::uint64_t{1} << digits) - 1;

    const std::uint8_t marker = span_starts ? SPAN_START : CONTINUATION;
    const std::size_t written =
        static_cast<std::size_t>(std::min<std::uint64_t>(length, pixel_count - covered));
    if (covered + 16 <= pixel_count) {
      store_u64(mask + covered, lanes(marker));
      store_u64(mask + covered + 8, lanes(marker));
      if (written > 16) std::memset(mask + covered + 16, marker, written - 16);
    } else {
      std::memset(mask + covered, marker, written);
    }
    covered += written;
    span_starts = !span_starts;
  }
  mask[pixel_count] = END_SENTINEL;
  return past_end(s) ? Result<void>(Error{ErrorCode::RecordTruncated}) : Result<void>();
}

// The raster scan's stops among the 8 markers from `base` on: bit 7 of each lane whose marker has
// bit 7 set. Markers past N count as none; the end sentinel at N is a stop.
std::uint64_t raster_stops(const std::uint8_t* mask, std::size_t base, std::size_t markers_end) {
  if (base + 8 <= markers_end) return load_lanes(mask + base) & lanes(STOPS_RASTER_SCAN);
  std::uint64_t stops = 0;
  for (std::size_t k = 0; base + k < markers_end; ++k) {
    stops |= std::uint64_t{mask[base + k]} << (8 * k);
  }
  return stops & lanes(STOPS_RASTER_SCAN);
}

// The raster scan holds the word of 8 markers from `base` on that contains the raster position,
// and the stops of that word still ahead of it, as bits (`stops`); when they run out it looks
// for its next stop in the words that follow.
//
// A long span: passes over the markers from base + 8 on, 32 at a time, while none of them stops
// the scan, and returns `base` moved on by as many. Safe without looking at their words one by
// one: the fill pass never sets bit 7 of a marker, and the end sentinel, a stop, lies behind.
[[gnu::always_inline]] inline std::size_t past_long_span(const std::uint8_t* mask, std::size_t base,
                                                         std::size_t markers_end) {
  while (base + 40 <= markers_end && ((load_u64(mask + base + 8) | load_u64(mask + base + 16) |
                                       load_u64(mask + base + 24) | load_u64(mask + base + 32)) &
                                      lanes(STOPS_RASTER_SCAN)) == 0) {
    base += 32;
  }
  return base;
}

// Follows the chain of the span at `start`, on row `row`, which has just taken `colour`, through
// the picture of `pixel_count` pixels and `height` rows; `step` gives each chain step as a change
// of linear index. The cursor's column is never wrapped, so the cursor is its linear index and
// its row. Returns the scan's `stops` without those of the markers the chain has filled.
[[gnu::always_inline]] inline std::uint64_t follow_chain(
    BitStream& chain, std::uint8_t* mask, std::uint8_t* pixels, std::size_t pixel_count,
    std::int64_t height, const std::int64_t (&step)[8], std::size_t base, std::uint64_t stops,
    std::size_t start, std::int64_t row, std::uint8_t colour) {
  auto cursor = static_cast<std::int64_t>(start);
  std::int64_t cursor_row = row;
  for (;;) {
    if (chain.count < 4) refill(chain);
    if ((chain.bits >> 63) == 0) {
      consume(chain, 1);
      return stops;
    }
    const auto code = static_cast<std::size_t>(chain.bits >> 60) & 7;
    consume(chain, 1 + CHAIN_CODE_BITS);
    // The previous step already left the picture: the chain ends, the code is dropped.
    if (cursor_row >= height) return stops;
    cursor += step[code];
    cursor_row += CHAIN_DIRECTIONS[code].dy;
    // A target outside the picture's pixels is not written; the cursor moves all the same.
    if (cursor < 0 || cursor >= static_cast<std::int64_t>(pixel_count)) continue;
    const auto target = static_cast<std::size_t>(cursor);
    pixels[target] = colour;
    mask[target] = CHAIN_FILLED;
    // A target in the scan's current word loses its stop there too. Unsigned, the difference is
    // below 8 for exactly those targets: for one before `base` it wraps to a huge value.
    if (target - base < 8) stops &= ~(std::uint64_t{STOPS_RASTER_SCAN} << (8 * (target - base)));
  }
}

// The fill pass, in raster order. Each span that the raster scan colours, and each span that a
// chain reaches, gets its colour at its first pixel only; expand_spans colours the rest.
//
// From a span that it colours, the scan moves on to the next marker with bit 7 set: that passes
// over the span's own continuation pixels and any spans behind it that a chain has coloured.
// (Finding the next stop is written out here rather than in a function of its own: so GCC keeps
// `stops` in a register through the chain loop.)
Result<void> fill_pass(RunState& state, std::size_t pixel_count, const std::uint8_t* record,
                       std::size_t record_size) {
  std::uint8_t* const mask = state.mask;
  std::uint8_t* const pixels = state.pixels;
  const std::int64_t width = state.width;
  const std::int64_t height = state.height;
  const std::size_t markers_end = pixel_count + 1;  // the markers and the end sentinel

  // A chain step as a change of linear index.
  std::int64_t step[8];
  for (std::size_t code = 0; code < 8; ++code) {
    step[code] = CHAIN_DIRECTIONS[code].dy * width + CHAIN_DIRECTIONS[code].dx;
  }

  BitStream chain = start_stream(record, record_size, read_be24(record + CHAIN_OFFSET_FIELD));
  std::size_t colour_position = read_be24(record + COLOUR_OFFSET_FIELD);
  std::size_t base = 0;
  std::uint64_t stops = raster_stops(mask, base, markers_end);
  // The row of the raster position, which ends before index `row_end`.
  std::int64_t row = 0;
  auto row_end = static_cast<std::size_t>(width);

  for (;;) {
    // The next stop.
    while (stops == 0) {
      base += 8;
      stops = raster_stops(mask, base, markers_end);
      if (stops != 0) break;
      base = past_long_span(mask, base, markers_end);
    }
    const std::size_t at = base + first_lane(stops);
    if (at >= pixel_count) break;  // the end sentinel
    stops &= stops - 1;
    for (; at >= row_end; row_end += static_cast<std::size_t>(width)) ++row;

    // A span that no chain has reached takes the next colour byte, and its chain follows.
    if (colour_position >= record_size) return Error{ErrorCode::RecordTruncated};
    const std::uint8_t colour = record[colour_position++];
    pixels[at] = colour;
    stops =
        follow_chain(chain, mask, pixels, pixel_count, height, step, base, stops, at, row, colour);
  }
  return past_end(chain) ? Result<void>(Error{ErrorCode::RecordTruncated}) : Result<void>();
}

// Gives every pixel the colour stored at the first pixel of its span: the nearest marker at or
// before it with bit 6 set. That is the picture that colouring each span whole as the fill pass
// went would have given. A pixel's last colouring is by the marker of the span it ends up in:
// markers never lose bit 6, so a colouring always reaches at least as far as the span of its
// marker in the end; no colouring from a marker behind reaches past a marker once it has bit 6;
// and a marker gets bit 6 either in the mask pass, before any colouring, or in its first
// colouring by a chain. Pixel 0 always begins a span.
void expand_spans(const std::uint8_t* mask, std::uint8_t* pixels, std::size_t pixel_count) {
  std::uint64_t carried = 0;  // the colour of the last pixel so far, in every lane
  std::size_t p = 0;
  for (; p + 8 <= pixel_count; p += 8) {
    // 0xFF in the lanes whose marker begins a span, 0x00 in the others.
    std::uint64_t known = ((load_lanes(mask + p) & lanes(ENDS_SPAN)) >> 6) * 0xFF;
    std::uint64_t colours = carried;
    if (known != 0) {
      colours = load_lanes(pixels + p);
      if (known != ~std::uint64_t{0}) {
        // Each lane that doesn't begin a span takes the colour of the lane before it, in steps
        // of 1, 2 and 4 lanes; lanes before the word's first span start take the carried one.
        // The other lanes are cleared first and then only ORed into, so that no bit of them,
        // which the fill pass never wrote, reaches the result even by way of a cancelling XOR
        // (which would also mislead a checker of uninitialised reads such as Valgrind).
        colours &= known;
        for (unsigned shift = 8; shift < 64; shift *= 2) {
          colours |= (colours << shift) & ~known;
          known |= known << shift;
        }
        colours |= carried & ~known;
      }
    }
    store_lanes(pixels + p, colours);
    carried = lanes(static_cast<std::uint8_t>(colours >> 56));
  }
  auto colour = static_cast<std::uint8_t>(carried);
  for (; p < pixel_count; ++p) {
    if ((mask[p] & ENDS_SPAN) != 0) {
      colour = pixels[p];
    } else {
      pixels[p] = colour;
    }
  }
}

Result<void> decode_record(RunState& state, const std::uint8_t* record, std::size_t record_size) {
  if (record_size < RECORD_HEADER_SIZE) return Error{ErrorCode::RecordTruncated};
  state.width = static_cast<std::int32_t>(read_be16(record + WIDTH_OFFSET));
  state.height = static_cast<std::int32_t>(read_be16(record + HEIGHT_OFFSET));
  std::memcpy(state.palette, record + PALETTE_OFFSET, PALETTE_SIZE);

  const std::int64_t pixel_count = std::int64_t{state.width} * state.height;
  if (pixel_count > MAX_PIXEL_COUNT) return Error{ErrorCode::PictureTooLarge};
  // The raster position would never leave row 0.
  if (state.width == 0 && state.height > 0) return Error{ErrorCode::ZeroWidth};

  // No clearing: the mask pass writes every marker, and expand_spans every pixel.
  const auto n = static_cast<std::size_t>(pixel_count);
  if (Result<void> pass = mask_pass(state.mask, n, record, record_size); !pass) {
    return pass;
  }
  if (Result<void> pass = fill_pass(state, n, record, record_size); !pass) {
    return pass;
  }
  expand_spans(state.mask, state.pixels, n);
  return {};
}

}  // namespace

Result<void> decode_picture(RunState& state, const std::uint8_t* record, std::size_t record_size) {
  Result<void> decoded = decode_record(state, record, record_size);
  if (!decoded) {
    state.width = 0;  // a refused record leaves no picture
    state.height = 0;
  }
  return decoded;
}
