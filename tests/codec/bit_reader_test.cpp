/*
 * Checks a reader that takes 1 to 32 bits at a time, most significant bit first, from big-endian
 * 32-bit words. prime loads the first word at a byte offset; read_bits loads the next one as soon
 * as the current word is used up, so `position` stands just behind the loaded word and `used`
 * returns to 0. Hand-worked cases follow these fields over a twelve-byte sample, and a random test
 * compares the values with a bit-by-bit reading.
 */
#include "codec/bit_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

const std::vector<std::uint8_t> TWELVE_BYTES = {0xA5, 0x0F, 0x3C, 0xC3, 0x81, 0x00,
                                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

struct Read {
  std::int32_t bits;
  std::uint32_t value;
  std::int32_t used_after;
  std::int32_t position_after;
};

// One reader serves the whole list, so each row depends on the reads before it.
void expect_reads(std::size_t start, const std::vector<Read>& reads) {
  BitReader reader;
  prime(reader, TWELVE_BYTES.data(), TWELVE_BYTES.size(), static_cast<std::int32_t>(start));
  for (std::size_t k = 0; k < reads.size(); ++k) {
    const Read& read = reads[k];
    SCOPED_TRACE("read " + std::to_string(k) + " of " + std::to_string(read.bits) + " bits");
    EXPECT_EQ(read_bits(reader, read.bits), read.value);
    EXPECT_EQ(reader.used, read.used_after);
    EXPECT_EQ(reader.position, read.position_after);
  }
}

TEST(BitReader, PrimeLoadsTheFirstWordAtAnyOffset) {
  BitReader reader;
  prime(reader, TWELVE_BYTES.data(), TWELVE_BYTES.size(), 0);
  EXPECT_EQ(reader.word, 0xA50F3CC3u);
  EXPECT_EQ(reader.position, 4);
  EXPECT_EQ(reader.used, 0);

  // Words need no alignment: from offset 3 the first word is bytes 3 to 6, and position becomes 3
  // + 4 = 7.
  prime(reader, TWELVE_BYTES.data(), TWELVE_BYTES.size(), 3);
  EXPECT_EQ(reader.word, 0xC3810000u);
  EXPECT_EQ(reader.position, 7);
  EXPECT_EQ(reader.used, 0);
}

TEST(BitReader, ThreeCasesOneAfterAnother) {
  // 0xA5 is 1010 0101, which splits into 1, 010 and 0101. The first 28-bit read joins the 24 bits
  // 0F3CC3 to the top four of 0x81, giving 0xF3CC38.
  expect_reads(0, {
                      {1, 0x1, 1, 4},
                      {3, 0x2, 4, 4},
                      {4, 0x5, 8, 4},
                      {28, 0xF3CC38, 4, 8},    // across the word boundary
                      {28, 0x1000000, 0, 12},  // to the end of a word: the next loads at once
                  });
}

TEST(BitReader, WholeWordLoadsTheNextAtOnce) {
  // A full word is an edge case, since shifting a 32-bit value by 32 is undefined in C++.
  expect_reads(0, {{32, 0xA50F3CC3, 0, 8}, {8, 0x81, 8, 8}});
}

TEST(BitReader, ReadAcrossWordsKeepsTheBitOrder) {
  // The first word leaves its last two bits, 11; the next word adds 100, so the value is 11100, or
  // 0x1C.
  expect_reads(0, {{30, 0x2943CF30, 30, 4}, {5, 0x1C, 3, 8}});
}

TEST(BitReader, WordsCountFromTheStartOffset) { expect_reads(3, {{8, 0xC3, 8, 7}}); }

TEST(BitReader, BytesPastTheEndReadAsZero) {
  const std::vector<std::uint8_t> data = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  BitReader reader;
  // Only two of the six 0xFF bytes count as data, so the zeros below come from the size given, not
  // from what lies in memory.
  prime(reader, data.data(), 2, 0);
  EXPECT_EQ(read_bits(reader, 32), 0xFFFF0000u);
  EXPECT_EQ(read_bits(reader, 32), 0u);

  prime(reader, data.data(), data.size(), 1000);
  EXPECT_EQ(read_bits(reader, 17), 0u);
}

TEST(BitReader, NextBitOffsetCountsFromTheDataStart) {
  BitReader reader;
  prime(reader, TWELVE_BYTES.data(), TWELVE_BYTES.size(), 3);
  EXPECT_EQ(next_bit_offset(reader), 24);
  (void)read_bits(reader, 5);
  EXPECT_EQ(next_bit_offset(reader), 29);
  (void)read_bits(reader, 27);  // ends a word
  // 24 + 5 + 27 = 56 and then 56 + 31 + 2 = 89, whether or not a read ends or crosses a word.
  EXPECT_EQ(next_bit_offset(reader), 56);
  (void)read_bits(reader, 31);
  (void)read_bits(reader, 2);  // crosses a word
  EXPECT_EQ(next_bit_offset(reader), 89);
}

// The bit `index` of the plain reading: byte index / 8, most significant bit first.
std::uint32_t plain_bit(const std::vector<std::uint8_t>& data, std::size_t index) {
  // Bit 12, for example, is in byte 1, shifted right by 7 - 4 = 3.
  return (data[index / 8] >> (7 - index % 8)) & 1u;
}

// Any start offset and any widths give the plain reading of the bits; the bytes the reader
// looks ahead at (zero past a shorter size) never change a value.
TEST(BitReader, MatchesPlainReadingOfRandomBytes) {
  // The fixed seed gives the same trials on every run.
  std::mt19937 random(20261222);
  for (int trial = 0; trial < 2000; ++trial) {
    std::vector<std::uint8_t> data(48);
    for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
    const auto start = static_cast<std::size_t>(random() % 12);

    // The widths, up to what the data holds.
    std::vector<std::int32_t> widths;
    std::size_t end = start * 8;
    for (;;) {
      const auto width = static_cast<std::int32_t>(1 + random() % 32);
      if (end + static_cast<std::size_t>(width) > data.size() * 8) break;
      widths.push_back(width);
      end += static_cast<std::size_t>(width);
    }
    // Rounded up to whole bytes: an end at bit 97 needs 13. `cut` gets only these, so its last
    // words can be partly past the end.
    const std::size_t bytes_needed = (end + 7) / 8;

    BitReader whole;
    BitReader cut;
    prime(whole, data.data(), data.size(), static_cast<std::int32_t>(start));
    prime(cut, data.data(), bytes_needed, static_cast<std::int32_t>(start));
    std::size_t bit = start * 8;
    for (const std::int32_t width : widths) {
      std::uint32_t expected = 0;
      for (std::int32_t k = 0; k < width; ++k) expected = (expected << 1) | plain_bit(data, bit++);
      ASSERT_EQ(read_bits(whole, width), expected) << "trial " << trial << ", bit " << bit;
      ASSERT_EQ(read_bits(cut, width), expected) << "trial " << trial << ", bit " << bit;
      ASSERT_EQ(next_bit_offset(whole), static_cast<std::int64_t>(bit));
    }
  }
}

}  // namespace
