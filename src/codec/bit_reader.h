// Delivers the bits of a stream, most significant bit of each byte first, 1 to 32 at a time.
// It fetches whole 32-bit big-endian words counted from the stream's first byte and holds the
// current one between calls; a word used up to its last bit is replaced at once, so the reader
// looks up to 4 bytes ahead of the bits it has delivered. Bytes at or past the end of the data
// read as zero.
#pragma once

#include <cstddef>
#include <cstdint>

struct BitReader {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;       // bytes of data; those from here on read as zero
  std::int32_t position = 0;  // offset of the next word to load
  std::uint32_t word = 0;     // the undelivered bits of the current word, at the top
  std::int32_t used = 0;      // bits of the current word delivered, 0 to 31
};

// Starts the stream at byte offset `start` of `data` (any offset, not only multiples of 4) and
// loads its first word.
void prime(BitReader& reader, const std::uint8_t* data, std::size_t size, std::int32_t start);

// The next `count` bits (1 to 32), the first of them most significant.
[[nodiscard]] std::uint32_t read_bits(BitReader& reader, std::int32_t count);

// The offset in bits, from the first byte of data, of the next bit to deliver. Every bit
// delivered so far lies below it.
[[nodiscard]] std::int64_t next_bit_offset(const BitReader& reader);
