// The reference span-chain decoder: the plain reading of the format (span_chain_format.h), step
// by step, one bit and one marker byte at a time, every span painted in full. The tool runs the
// fast decoder (decoder.cpp); this one stays as the measure of what it must do: the tests and the
// fuzzer check that both give the same pictures and the same refusals, and the benchmarks time
// them side by side.
#include "codec/reference_decoder.h"

#include <algorithm>
#include <cstring>

#include "codec/bit_reader.h"
#include "codec/span_chain_format.h"

namespace {

// A raster position or the chain cursor. The raster position's column stays within the row;
// the chain cursor's column is never wrapped.
struct Position {
  std::int64_t column = 0;
  std::int64_t row = 0;
};

struct Decoding {
  RunState& state;
  const std::uint8_t* record;
  std::size_t record_size;
  std::int64_t pixel_count;  // N = width * height; the end sentinel lies at mask index N
  BitReader reader;
};

std::int64_t linear_index(const Decoding& d, Position p) {
  return p.row * d.state.width + p.column;
}

// Moves a raster position on by `count` pixels, wrapping to the next row at the row's end.
void advance(const Decoding& d, Position& p, std::int64_t count) {
  const std::int64_t index = linear_index(d, p) + count;
  p.row = index / d.state.width;
  p.column = index % d.state.width;
}

// Reads `count` bits of the current stream into `value`. False when one of them lies at or
// past the record's end (the reader's look-ahead doesn't count).
bool read_stream_bits(Decoding& d, std::int32_t count, std::uint32_t& value) {
  value = read_bits(d.reader, count);
  return next_bit_offset(d.reader) <= static_cast<std::int64_t>(d.record_size) * 8;
}

// The length of the span that begins at `index`: the pixel itself and every following pixel
// whose marker doesn't end a span. The end sentinel stops the count at N.
std::int64_t span_length(const Decoding& d, std::int64_t index) {
  std::int64_t length = 1;
  while ((d.state.mask[index + length] & ENDS_SPAN) == 0) ++length;
  return length;
}

void fill_pixels(Decoding& d, std::int64_t first, std::int64_t count, std::uint8_t colour) {
  std::memset(d.state.pixels + first, colour, static_cast<std::size_t>(count));
}

// One run-length code of the mask stream.
Result<void> read_run_length(Decoding& d, std::uint64_t& length) {
  std::uint32_t digits = 1;
  for (;;) {
    std::uint32_t bit = 0;
    if (!read_stream_bits(d, 1, bit)) return Error{ErrorCode::RecordTruncated};
    if (bit == 0) break;
    if (digits > MAX_RUN_PREFIX_ONES) return Error{ErrorCode::BadRunLength};
    ++digits;
  }
  std::uint32_t value = 0;
  if (!read_stream_bits(d, static_cast<std::int32_t>(digits), value)) {
    return Error{ErrorCode::RecordTruncated};
  }
  length = value + (std::uint64_t{1} << digits) - 1;
  return {};
}

// The mask pass. A last run of span starts is clipped at N, so the end sentinel stays.
Result<void> mask_pass(Decoding& d) {
  prime(d.reader, d.record, d.record_size, static_cast<std::int32_t>(MASK_STREAM_OFFSET));
  std::int64_t covered = 0;
  bool span_starts = true;
  while (covered < d.pixel_count) {
    std::uint64_t length = 0;
    if (Result<void> pass = read_run_length(d, length); !pass) {
      return pass;
    }
    const std::uint64_t run_end = static_cast<std::uint64_t>(covered) + length;
    const auto end =
        static_cast<std::int64_t>(std::min(run_end, static_cast<std::uint64_t>(d.pixel_count)));
    if (span_starts) {
      std::memset(d.state.mask + covered, SPAN_START, static_cast<std::size_t>(end - covered));
    }
    covered = end;
    span_starts = !span_starts;
  }
  return {};
}

// Follows the chain of the span just coloured, from its first pixel. Each step moves the cursor
// on from the previous target and colours the span it lands on. A target outside the picture's
// pixels is not written, but the cursor moves all the same.
Result<void> follow_chain(Decoding& d, Position cursor, std::uint8_t colour) {
  for (;;) {
    std::uint32_t more = 0;
    if (!read_stream_bits(d, 1, more)) return Error{ErrorCode::RecordTruncated};
    if (more == 0) return {};
    std::uint32_t code = 0;
    if (!read_stream_bits(d, CHAIN_CODE_BITS, code)) return Error{ErrorCode::RecordTruncated};
    // The previous step already left the picture: the chain ends, the code is dropped.
    if (cursor.row >= d.state.height) return {};

    cursor.column += CHAIN_DIRECTIONS[code].dx;
    cursor.row += CHAIN_DIRECTIONS[code].dy;
    const std::int64_t target = linear_index(d, cursor);
    if (target < 0 || target >= d.pixel_count) continue;
    fill_pixels(d, target, span_length(d, target), colour);
    d.state.mask[target] = CHAIN_FILLED;
  }
}

// The fill pass, in raster order.
Result<void> fill_pass(Decoding& d) {
  const std::uint32_t chain_offset = read_be24(d.record + CHAIN_OFFSET_FIELD);
  std::size_t colour_position = read_be24(d.record + COLOUR_OFFSET_FIELD);
  prime(d.reader, d.record, d.record_size, static_cast<std::int32_t>(chain_offset));

  Position raster;
  while (raster.row < d.state.height) {
    const std::int64_t index = linear_index(d, raster);

    // Pass over the spans that a chain has coloured already, with their continuation pixels.
    std::int64_t coloured = 0;
    while ((d.state.mask[index + coloured] & STOPS_RASTER_SCAN) == 0) ++coloured;
    if (coloured > 0) {
      advance(d, raster, coloured);
      continue;
    }

    // A span begins here that no chain has reached: it takes the next colour byte.
    if (colour_position >= d.record_size) return Error{ErrorCode::RecordTruncated};
    const std::uint8_t colour = d.record[colour_position++];
    const std::int64_t length = span_length(d, index);
    fill_pixels(d, index, length, colour);

    const Position chain_start = raster;
    advance(d, raster, length);
    if (Result<void> pass = follow_chain(d, chain_start, colour); !pass) {
      return pass;
    }
  }
  return {};
}

Result<void> decode_record(Decoding& d) {
  RunState& state = d.state;
  if (d.record_size < RECORD_HEADER_SIZE) return Error{ErrorCode::RecordTruncated};
  state.width = static_cast<std::int32_t>(read_be16(d.record + WIDTH_OFFSET));
  state.height = static_cast<std::int32_t>(read_be16(d.record + HEIGHT_OFFSET));
  std::memcpy(state.palette, d.record + PALETTE_OFFSET, PALETTE_SIZE);

  d.pixel_count = std::int64_t{state.width} * state.height;
  if (d.pixel_count > MAX_PIXEL_COUNT) return Error{ErrorCode::PictureTooLarge};
  // The raster position would never leave row 0.
  if (state.width == 0 && state.height > 0) return Error{ErrorCode::ZeroWidth};

  const auto n = static_cast<std::size_t>(d.pixel_count);
  std::memset(state.pixels, 0, n);
  std::memset(state.mask, CONTINUATION, n);
  state.mask[n] = END_SENTINEL;

  if (Result<void> pass = mask_pass(d); !pass) return pass;
  return fill_pass(d);
}

}  // namespace

Result<void> decode_picture_reference(RunState& state, const std::uint8_t* record,
                                      std::size_t record_size) {
  Decoding decoding{state, record, record_size, 0, {}};
  Result<void> decoded = decode_record(decoding);
  if (!decoded) {
    state.width = 0;  // a refused record leaves no picture
    state.height = 0;
  }
  return decoded;
}
