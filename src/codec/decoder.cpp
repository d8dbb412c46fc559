// The span-chain decoder. It decodes exactly as the reference decoder (reference_decoder.cpp),
// the plain reading of the algorithm, and refuses exactly the same records, but does the work
// in bigger steps:
// - bit streams pass through a 64-bit buffer, and a run-length code is read whole: its prefix
//   of ones is counted with one instruction;
// - markers are tested 8 at a time, as the bytes of one 64-bit word;
// - short spans are coloured with one or two 8-byte stores instead of a call to memset;
// - the raster position is kept as a linear index, with its row kept incrementally, so that
//   no division finds a span's row.
// See span_chain_format.h for the record layout.
#include "codec/decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "codec/span_chain_format.h"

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

// The position within a word of its first byte, in memory order, that has a bit of `hits`.
std::size_t first_lane(std::uint64_t hits) {
  if constexpr (LITTLE_ENDIAN_HOST) return static_cast<std::size_t>(std::countr_zero(hits)) / 8;
  return static_cast<std::size_t>(std::countl_zero(hits)) / 8;
}

// A bit stream of the record: the bits of its bytes from a start offset on, most significant
// bit first. `bits` holds the next `count` of them at its top (after a refill at least 56);
// bytes at or past the record's end read as zero. A bit that lies past the end may be looked
// at but not used: `past_end` tells when one has been consumed, which truncates the record.
struct BitStream {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t next;    // the byte that the next refill loads first
  std::uint64_t bits;  // left-aligned; below the top `count` bits, zeros or the bits that follow
  unsigned count;
};

[[gnu::noinline]] void refill_near_end(BitStream& s) {
  while (s.count <= 56) {
    const std::uint64_t byte = s.next < s.size ? s.data[s.next] : 0;
    s.bits |= byte << (56 - s.count);
    ++s.next;
    s.count += 8;
  }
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
    refill_near_end(s);
  }
}

BitStream start_stream(const std::uint8_t* record, std::size_t size, std::size_t start) {
  BitStream s{record, size, start, 0, 0};
  refill(s);
  return s;
}

[[gnu::always_inline]] inline void consume(BitStream& s, unsigned n) {
  s.bits <<= n;
  s.count -= n;
}

// True when a consumed bit lies at or past the record's end.
bool past_end(const BitStream& s) { return s.next * 8 - s.count > s.size * 8; }

// The first index from `p` on whose marker has a bit of `bit` set. Words are read only while
// they lie inside the markers 0 to N (`end` is N + 1); the end sentinel at N stops the search.
std::size_t find_marker(const std::uint8_t* mask, std::size_t p, std::size_t end,
                        std::uint8_t bit) {
  for (; p + 8 <= end; p += 8) {
    const std::uint64_t hits = load_u64(mask + p) & lanes(bit);
    if (hits != 0) return p + first_lane(hits);
  }
  while ((mask[p] & bit) == 0) ++p;
  return p;
}

// Colours the span that begins at `first` and returns the index where it ends, the next marker
// with bit 6 set. `ahead_is_uncoloured` says that no pixel from `first` on has its colour yet
// unless a chain gave it: a short span then takes one 8-byte store, and the pixels behind it
// that the store covers get their own colour later, when the raster scan or a chain reaches
// them. That holds while no CHAIN_FILLED marker lies among them, since a chain colours from its
// target up to the next marker with bit 6 set.
[[gnu::always_inline]] inline std::size_t colour_span(const std::uint8_t* mask,
                                                      std::uint8_t* pixels, std::size_t first,
                                                      std::uint8_t colour, std::size_t pixel_count,
                                                      bool ahead_is_uncoloured) {
  const std::uint64_t word = lanes(colour);
  if (first + 8 <= pixel_count) {  // the markers first + 1 to first + 8 lie within 0 to N
    const std::uint64_t markers = load_u64(mask + first + 1);
    const std::uint64_t ends = markers & lanes(ENDS_SPAN);
    if (ends != 0) {
      const std::size_t length = 1 + first_lane(ends);
      // Bit 6 set and bit 7 clear: CHAIN_FILLED.
      const std::uint64_t chain_filled = markers & ~(markers >> 1) & lanes(ENDS_SPAN);
      if (ahead_is_uncoloured && chain_filled == 0) {
        store_u64(pixels + first, word);
      } else {
        for (std::size_t k = 0; k < length; ++k) pixels[first + k] = colour;
      }
      return first + length;
    }
  }
  const std::size_t end = find_marker(mask, first + 1, pixel_count + 1, ENDS_SPAN);
  const std::size_t length = end - first;
  if (length >= 8 && length <= 16) {  // both stores lie inside the span
    store_u64(pixels + first, word);
    store_u64(pixels + end - 8, word);
  } else {
    std::memset(pixels + first, colour, length);
  }
  return end;
}

// The mask pass. Every marker 0 to N - 1 is written, by the run that covers it (runs of
// continuation pixels write CONTINUATION), in order; so a short run may store 16 markers
// ahead, and the runs after it put the right ones there. Runs are clipped at N.
DecodeError mask_pass(std::uint8_t* mask, std::size_t pixel_count, const std::uint8_t* record,
                      std::size_t record_size) {
  BitStream s = start_stream(record, record_size, MASK_STREAM_OFFSET);
  std::size_t covered = 0;
  bool span_starts = true;
  while (covered < pixel_count) {
    // At least 31 bits in hand: the prefix is counted exactly, or is known to be too long.
    if (s.count < 32) refill(s);
    const auto ones = static_cast<unsigned>(std::countl_one(s.bits));
    if (ones > MAX_RUN_PREFIX_ONES) return DecodeError::BadRunLength;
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
    if (past_end(s)) return DecodeError::Truncated;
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
  return DecodeError::None;
}

// The fill pass, in raster order. The raster position is the linear index `at`, on row `row`,
// which ends before index `row_end`.
DecodeError fill_pass(RunState& state, std::size_t pixel_count, const std::uint8_t* record,
                      std::size_t record_size) {
  std::uint8_t* const mask = state.mask;
  std::uint8_t* const pixels = state.pixels;
  const std::int64_t width = state.width;
  const std::int64_t height = state.height;
  const std::size_t markers_end = pixel_count + 1;

  // A chain step as a change of linear index.
  std::int64_t step[8];
  for (std::size_t code = 0; code < 8; ++code) {
    step[code] = CHAIN_DIRECTIONS[code].dy * width + CHAIN_DIRECTIONS[code].dx;
  }

  BitStream chain = start_stream(record, record_size, read_be24(record + CHAIN_OFFSET_FIELD));
  std::size_t colour_position = read_be24(record + COLOUR_OFFSET_FIELD);
  std::size_t at = 0;
  std::int64_t row = 0;
  auto row_end = static_cast<std::size_t>(width);

  while (at < pixel_count) {
    if ((mask[at] & STOPS_RASTER_SCAN) == 0) {
      // Spans that a chain has coloured already, with their continuation pixels.
      at = find_marker(mask, at + 1, markers_end, STOPS_RASTER_SCAN);
      for (; at >= row_end; row_end += static_cast<std::size_t>(width)) ++row;
      continue;
    }

    // A span that no chain has reached takes the next colour byte.
    if (colour_position >= record_size) return DecodeError::Truncated;
    const std::uint8_t colour = record[colour_position++];
    const std::size_t span_end = colour_span(mask, pixels, at, colour, pixel_count, true);

    // Its chain, from its first pixel; the cursor's column is never wrapped, so the cursor is
    // its linear index and its row.
    auto cursor = static_cast<std::int64_t>(at);
    std::int64_t cursor_row = row;
    at = span_end;
    for (; at >= row_end; row_end += static_cast<std::size_t>(width)) ++row;
    for (;;) {
      if (chain.count < 4) refill(chain);
      if ((chain.bits >> 63) == 0) {
        consume(chain, 1);
        if (past_end(chain)) return DecodeError::Truncated;
        break;
      }
      const auto code = static_cast<std::size_t>(chain.bits >> 60) & 7;
      consume(chain, 1 + CHAIN_CODE_BITS);
      if (past_end(chain)) return DecodeError::Truncated;
      // The previous step already left the picture: the chain ends, the code is dropped.
      if (cursor_row >= height) break;
      cursor += step[code];
      cursor_row += CHAIN_DIRECTIONS[code].dy;
      // A target outside the picture's pixels is not written; the cursor moves all the same.
      if (cursor < 0 || cursor >= static_cast<std::int64_t>(pixel_count)) continue;
      const auto target = static_cast<std::size_t>(cursor);
      colour_span(mask, pixels, target, colour, pixel_count, target >= at);
      mask[target] = CHAIN_FILLED;
    }
  }
  return DecodeError::None;
}

DecodeError decode_record(RunState& state, const std::uint8_t* record, std::size_t record_size) {
  if (record_size < RECORD_HEADER_SIZE) return DecodeError::Truncated;
  state.width = static_cast<std::int32_t>(read_be16(record + WIDTH_OFFSET));
  state.height = static_cast<std::int32_t>(read_be16(record + HEIGHT_OFFSET));
  std::memcpy(state.palette, record + PALETTE_OFFSET, PALETTE_SIZE);

  const std::int64_t pixel_count = std::int64_t{state.width} * state.height;
  if (pixel_count > MAX_PIXEL_COUNT) return DecodeError::TooLarge;
  // The raster position would never leave row 0.
  if (state.width == 0 && state.height > 0) return DecodeError::ZeroWidth;

  // No clearing: the mask pass writes every marker, and a fill pass that completes colours
  // every pixel.
  const auto n = static_cast<std::size_t>(pixel_count);
  if (const DecodeError error = mask_pass(state.mask, n, record, record_size);
      error != DecodeError::None) {
    return error;
  }
  return fill_pass(state, n, record, record_size);
}

}  // namespace

const char* decode_error_text(DecodeError error) {
  switch (error) {
    case DecodeError::None:
      return "";
    case DecodeError::Truncated:
      return "picture record is truncated";
    case DecodeError::TooLarge:
      return "picture is too large";
    case DecodeError::ZeroWidth:
      return "picture has zero width";
    case DecodeError::BadRunLength:
      return "bad run length code";
  }
  return "";
}

DecodeError decode_image(RunState& state, const std::uint8_t* record, std::size_t record_size) {
  const DecodeError error = decode_record(state, record, record_size);
  if (error != DecodeError::None) {
    state.width = 0;  // a refused record leaves no picture
    state.height = 0;
  }
  return error;
}
