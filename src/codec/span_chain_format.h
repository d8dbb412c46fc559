// The span-chain picture format: the one description of the record and of how it decodes. The
// fast decoder (decoder.cpp), the reference decoder (reference_decoder.cpp), the encoder
// (encoder.cpp) and the fuzz harness's oracle all follow this page.
//
// A picture is a sequence of spans: runs of pixels in raster order (left to right, rows from the
// top, a span may run on past the end of a row) that all take one palette index. A colour is
// stored once per chain: a span together with later spans of the same index lower down, each
// reached from the one before it by a short step down.
//
// THE RECORD. Offsets in bytes from the record's first byte; every field of more than one byte
// is big-endian. The record carries no length of its own.
//
//   .- header, 524 bytes ---------------------------------------------------------------.
//   | 0      2       4    5              8    9               12                    524 |
//   | width  height  -    chain_offset   -    colour_offset   palette: 256 colour       |
//   | u16    u16     (1)  u24            (1)  u24             words of 2 bytes, copied  |
//   |                                                         as stored                 |
//   `-----------------------------------------------------------------------------------'
//   .- mask stream ------------.  .- chain stream ----------.  .- colour stream ---------.
//   | from 524                 |  | from chain_offset       |  | from colour_offset      |
//   | bits: the run-length     |  | bits: the chain of each |  | bytes: the palette      |
//   | codes of the span starts |  | span the scan colours   |  | index of each span the  |
//   `--------------------------'  `-------------------------'  | scan colours            |
//                                                              `-------------------------'
//
// The bytes marked (1) are never read. The chain and colour streams may begin at any byte
// offset, odd ones included, and lie in either order. Bit streams are read most significant bit
// first. Bits and bytes past the record's end are not part of it: a record whose decoding needs
// one is refused as truncated.
//
// THE MASK. One marker byte per pixel, and one more behind the last pixel (index N = width x
// height). Only two bits of a marker are ever tested:
//   bit 7  the raster scan stops here: a span begins that no chain has coloured, or the end;
//   bit 6  a span begins here, or the end. A span runs up to the next marker with bit 6 set.
//
//   marker          bits 7 6   meaning
//   SPAN_START      0xC0  1 1  a span begins on this pixel; no chain has coloured it
//   CONTINUATION    0x00  0 0  the pixel belongs to the span that began before it
//   CHAIN_FILLED    0x7F  0 1  a span begins on this pixel; a chain has coloured it
//   END_SENTINEL    0xFF  1 1  at index N, behind the last pixel; it stops every scan
//
// THE MASK PASS. Runs of span starts and runs of continuation pixels alternate, starting with
// span starts, until they cover the N pixels (a last run of span starts is clipped at N). In a
// run of k span starts, each of the first k - 1 pixels is a span of one pixel.
//
//   The run-length code of a length L >= 1: let n + 1 be the number of binary digits of L + 1
//   (so n >= 1). The code is n - 1 one bits, a zero bit, then the low n digits of L + 1:
//
//     .- prefix ---.---.- value ---.
//     | 1 1 ... 1  | 0 | n digits  |    L = value + 2^n - 1
//     `- n-1 ones -'---`-----------'
//
//     L = 1: 0 0     L = 2: 0 1     L = 3: 1 0 00     L = 6: 1 0 11     L = 7: 11 0 000
//
// THE FILL PASS. The raster scan walks the pixels in order, passing over every marker with
// bit 7 clear. At each stop before the end, a span begins that no chain has reached: it takes
// the next byte of the colour stream, and then its chain is read from the chain stream:
//
//     .---.- code ---.        .---.
//     | 1 | 3 bits   |  ...   | 0 |    zero or more steps, then the zero bit that ends the chain
//     `---'----------'        `---'
//
// Each step moves the chain cursor from the previous target (at first the span's first pixel)
// by CHAIN_DIRECTIONS[code]; the span that begins at the new target takes the chain's colour and
// its marker becomes CHAIN_FILLED, so the raster scan later passes over it. The cursor's column
// is never wrapped: a column off the row addresses the pixel at that linear index, on a
// neighbouring row. A step whose cursor had already left the picture (row >= height) ends the
// chain, its code dropped; a target outside pixels 0 to N - 1 is not coloured, and the cursor
// moves on all the same.
//
//     codes  0  1  2  3  4        . . X . .      X: the cursor before the step
//     one row down:  dx -2..+2    0 1 2 3 4
//     two rows down: dx -1..+1    . 5 6 7 .
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/big_endian.h"
#include "base/run_state.h"

// The header's fields.
inline constexpr std::size_t WIDTH_OFFSET = 0;
inline constexpr std::size_t HEIGHT_OFFSET = 2;
inline constexpr std::size_t UNREAD_BYTE_4 = 4;
inline constexpr std::size_t CHAIN_OFFSET_FIELD = 5;
inline constexpr std::size_t UNREAD_BYTE_8 = 8;
inline constexpr std::size_t COLOUR_OFFSET_FIELD = 9;
inline constexpr std::size_t PALETTE_OFFSET = 12;
inline constexpr std::size_t MASK_STREAM_OFFSET = 524;
static_assert(PALETTE_OFFSET + PALETTE_SIZE == MASK_STREAM_OFFSET);

// The widest and the tallest picture: width and height are 16-bit fields.
inline constexpr std::int64_t MAX_SIDE = 0xFFFF;

// The markers, and the two bits of them that are tested.
inline constexpr std::uint8_t SPAN_START = 0xC0;
inline constexpr std::uint8_t CONTINUATION = 0x00;
inline constexpr std::uint8_t CHAIN_FILLED = 0x7F;
inline constexpr std::uint8_t END_SENTINEL = 0xFF;
inline constexpr std::uint8_t STOPS_RASTER_SCAN = 0x80;
inline constexpr std::uint8_t ENDS_SPAN = 0x40;

// The largest picture: its markers and the end sentinel fill the mask buffer. A larger one is
// refused (too large).
inline constexpr std::int64_t MAX_PIXEL_COUNT = static_cast<std::int64_t>(MASK_SIZE) - 1;

// A run-length code with more leading one bits would need 32 value digits or more, too many for
// a 32-bit run length; such a code is refused (bad run length).
inline constexpr std::uint32_t MAX_RUN_PREFIX_ONES = 30;
// The longest run a code can give: 30 prefix ones, then 31 digits all one.
inline constexpr std::uint64_t MAX_RUN_LENGTH = (std::uint64_t{1} << 32) - 2;

// A width of 0 with a height above 0 is refused (zero width): the raster scan would never leave
// row 0.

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
