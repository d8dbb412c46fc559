// The span-chain picture record, as the decoder reads it and the encoder writes it.
//
//   offset  size  field
//   0       2     width           pixels per row
//   2       2     height          rows
//   4       1     -               not read
//   5       3     chain_offset    where the chain stream begins
//   8       1     -               not read
//   9       3     colour_offset   where the colour stream begins
//   12      512   palette         256 colour words, copied as stored
//   524     ...   mask stream     bits: run lengths of the span starts
//   chain_offset  chain stream    bits: the chain of every span the raster scan colours
//   colour_offset colour stream   bytes: the palette index of every span the raster scan colours
//
// Every field of more than one byte is big-endian. The chain and colour streams may lie at
// any byte offset and in either order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/big_endian.h"
#include "base/run_state.h"

inline constexpr std::size_t WIDTH_OFFSET = 0;
inline constexpr std::size_t HEIGHT_OFFSET = 2;
inline constexpr std::size_t UNREAD_BYTE_4 = 4;
inline constexpr std::size_t CHAIN_OFFSET_FIELD = 5;
inline constexpr std::size_t UNREAD_BYTE_8 = 8;
inline constexpr std::size_t COLOUR_OFFSET_FIELD = 9;
inline constexpr std::size_t PALETTE_OFFSET = 12;
inline constexpr std::size_t MASK_STREAM_OFFSET = 524;
static_assert(PALETTE_OFFSET + PALETTE_SIZE == MASK_STREAM_OFFSET);

// Mask markers. The fill pass tests only two bits of a marker: bit 7 stops the raster scan
// (an uncoloured span begins here, or the picture ends), bit 6 ends a span (a span begins here,
// or the picture ends).
inline constexpr std::uint8_t SPAN_START = 0xC0;    // a span begins here; no chain coloured it
inline constexpr std::uint8_t CONTINUATION = 0x00;  // belongs to the span that began before it
inline constexpr std::uint8_t CHAIN_FILLED = 0x7F;  // a span begins here; a chain coloured it
inline constexpr std::uint8_t END_SENTINEL = 0xFF;  // behind the last pixel; stops every scan
inline constexpr std::uint8_t STOPS_RASTER_SCAN = 0x80;
inline constexpr std::uint8_t ENDS_SPAN = 0x40;

// The largest picture: its markers and the end sentinel fill the mask buffer.
inline constexpr std::int64_t MAX_PIXEL_COUNT = static_cast<std::int64_t>(MASK_SIZE) - 1;

// A run-length code with this many leading one bits would need 32 value digits, too many for
// a 32-bit run length.
inline constexpr std::uint32_t MAX_RUN_PREFIX_ONES = 30;

// A chain step moves the chain cursor by one of eight offsets, always downwards.
struct ChainStep {
  std::int32_t dx;  // columns, to the right positive
  std::int32_t dy;  // rows, downwards positive
};
inline constexpr ChainStep CHAIN_DIRECTIONS[8] = {
    {-2, 1}, {-1, 1}, {0, 1}, {1, 1}, {2, 1},  // codes 0 to 4: one row down
    {-1, 2}, {0, 2},  {1, 2},                  // codes 5 to 7: two rows down
};
inline constexpr std::uint32_t CHAIN_CODE_BITS = 3;
