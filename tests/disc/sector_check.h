// An independent check of raw sectors' codes, written apart from the code that makes them: the
// EDC bit by bit, and the parity by the syndromes of every P and Q codeword.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "disc/raw_sector.h"

using Sector = std::array<std::uint8_t, RAW_SECTOR_SIZE>;

// CRC-32 one bit at a time, the polynomial x^32 + x^31 + x^16 + x^15 + x^4 + x^3 + x + 1
// written out with its low-order term at the top bit (reflected).
inline std::uint32_t edc_bitwise(const std::uint8_t* bytes, std::size_t size) {
  constexpr std::uint32_t polynomial = (1u << (31 - 31)) | (1u << (31 - 16)) | (1u << (31 - 15)) |
                                       (1u << (31 - 4)) | (1u << (31 - 3)) | (1u << (31 - 1)) |
                                       (1u << (31 - 0));
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      const bool feedback = ((crc ^ (bytes[i] >> bit)) & 1) != 0;
      crc >>= 1;
      if (feedback) crc ^= polynomial;
    }
  }
  return crc;
}

inline std::uint32_t stored_le32(const Sector& s, std::size_t at) {
  return s[at] | s[at + 1] << 8 | s[at + 2] << 16 | static_cast<std::uint32_t>(s[at + 3]) << 24;
}

// GF(2^8) multiplication by the primitive element, straight from the field polynomial
// x^8 + x^4 + x^3 + x^2 + 1.
inline std::uint8_t times_alpha(std::uint8_t x) {
  return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) != 0 ? 0x1D : 0));
}

// The two syndromes of a codeword c[0..n-1]: the plain sum, and the sum of c[i] times
// alpha^(n-1-i) (Horner's rule). A codeword of the CD-ROM layer has both zero.
inline bool syndromes_zero(const std::vector<std::uint8_t>& word) {
  std::uint8_t sum = 0;
  std::uint8_t weighted = 0;
  for (const std::uint8_t c : word) {
    sum ^= c;
    weighted = static_cast<std::uint8_t>(times_alpha(weighted) ^ c);
  }
  return sum == 0 && weighted == 0;
}

// The bytes from the header on (byte 12) as 16-bit words, each split into its low and high
// byte plane. P codewords are the 43 columns of a 26 x 43 word matrix, word 43 * row + column;
// Q codewords are its 26 diagonals, word (44 * i + 43 * diagonal) mod 1118 for i below 43,
// then the two parity words 1118 + diagonal and 1144 + diagonal.
inline std::vector<std::uint8_t> p_codeword(const Sector& s, int column, int plane) {
  std::vector<std::uint8_t> word;
  for (int row = 0; row < 26; ++row) word.push_back(s[12 + 2 * (43 * row + column) + plane]);
  return word;
}
inline std::vector<std::uint8_t> q_codeword(const Sector& s, int diagonal, int plane) {
  std::vector<std::uint8_t> word;
  for (int i = 0; i < 43; ++i)
    word.push_back(s[12 + 2 * ((44 * i + 43 * diagonal) % 1118) + plane]);
  word.push_back(s[12 + 2 * (1118 + diagonal) + plane]);
  word.push_back(s[12 + 2 * (1144 + diagonal) + plane]);
  return word;
}

// How many of the 86 P and 52 Q codewords are broken.
inline int broken_codewords(const Sector& s) {
  int broken = 0;
  for (int plane = 0; plane < 2; ++plane) {
    for (int column = 0; column < 43; ++column)
      broken += !syndromes_zero(p_codeword(s, column, plane));
    for (int diagonal = 0; diagonal < 26; ++diagonal) {
      broken += !syndromes_zero(q_codeword(s, diagonal, plane));
    }
  }
  return broken;
}

// True when a Mode 1 or Mode 2 Form 1 sector (by its mode byte) carries the right EDC and
// parity: Mode 1 with its EDC over bytes 0-2063 and eight zero bytes, Mode 2 with its EDC over
// bytes 16-2071 and its parity that of the sector with the header taken as zero.
inline bool sector_codes_right(Sector s) {
  if (s[15] == 1) {
    for (std::size_t i = 2068; i < 2076; ++i) {
      if (s[i] != 0) return false;
    }
    return stored_le32(s, 2064) == edc_bitwise(s.data(), 2064) && broken_codewords(s) == 0;
  }
  if (s[15] != 2 || stored_le32(s, 2072) != edc_bitwise(s.data() + 16, 2056)) return false;
  std::fill_n(s.begin() + 12, 4, std::uint8_t{0});
  return broken_codewords(s) == 0;
}
