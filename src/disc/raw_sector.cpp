#include "disc/raw_sector.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "disc/cd_frames.h"

namespace {

// Both the end of the bytes the EDC covers and the place where it is stored.
constexpr std::size_t EDC_MODE1_END = 2064;
constexpr std::size_t EDC_MODE2_END = 2072;
constexpr std::size_t HEADER = 12;
// The parity areas follow from the vectors: 12 + 86 * 24 = 2076 for P, 2076 + 2 * 86 = 2248 for Q,
// and 2248 + 2 * 52 = 2352 ends the sector.
constexpr std::size_t P_PARITY = 2076;
constexpr std::size_t Q_PARITY = 2248;

constexpr std::array<std::uint32_t, 256> make_edc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xD8018001u : 0u);
    // The effect of eight single-bit steps on byte `i`, so that cd_edc needs one lookup per byte.
    table[i] = crc;
  }
  return table;
}
constexpr auto EDC_TABLE = make_edc_table();

// The table for eight bytes at a time: EDC_SLICES[k][b] is the CRC of byte b followed by k
// zeros.
constexpr std::array<std::array<std::uint32_t, 256>, 8> make_edc_slices() {
  std::array<std::array<std::uint32_t, 256>, 8> slices{};
  slices[0] = EDC_TABLE;
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::size_t i = 0; i < 256; ++i) {
      const std::uint32_t prev = slices[k - 1][i];
      slices[k][i] = (prev >> 8) ^ EDC_TABLE[prev & 0xFF];
    }
  }
  return slices;
}
constexpr auto EDC_SLICES = make_edc_slices();

// GF(2^8) with the field polynomial x^8 + x^4 + x^3 + x^2 + 1: `times_alpha[x]` is x times the
// primitive element, `divide_by_alpha_plus_one[x ^ times_alpha[x]]` is x again.
struct ParityTables {
  std::array<std::uint8_t, 256> times_alpha{};
  std::array<std::uint8_t, 256> divide_by_alpha_plus_one{};
};
constexpr ParityTables make_parity_tables() {
  ParityTables t;
  for (std::uint32_t i = 0; i < 256; ++i) {
    // The XOR clears bit 8 again: 0x80 shifts to 0x100 and becomes 0x1D. The result thus fits a
    // byte and can index the tables.
    const std::uint32_t doubled = (i << 1) ^ ((i & 0x80) != 0 ? 0x11D : 0);
    t.times_alpha[i] = static_cast<std::uint8_t>(doubled);
    t.divide_by_alpha_plus_one[i ^ doubled] = static_cast<std::uint8_t>(i);
  }
  return t;
}
constexpr auto GF = make_parity_tables();

// x times the primitive element in each of the eight bytes of `x` at once.
constexpr std::uint64_t times_alpha8(std::uint64_t x) {
  const std::uint64_t high = (x >> 7) & 0x0101010101010101ULL;
  return ((x & 0x7F7F7F7F7F7F7F7FULL) << 1) ^ (high * 0x1D);
}

// One family of parity vectors over the bytes from `data` on (the sector from byte 12): vector
// v takes `length` bytes, starting at (v / 2) * `start_step` + v % 2 and stepping by `step`
// modulo the vectors' span; its two parity bytes go to parity[v] and parity[v + count]. Step i
// of every vector is taken at once: the i-th bytes of all vectors side by side in `row`, eight
// at a time in a word.
constexpr std::size_t MAX_VECTORS = 88;  // 86 P vectors, 52 Q ones, rounded up to whole words
template <std::size_t COUNT, std::size_t LENGTH, std::size_t START_STEP, std::size_t STEP>
struct VectorFamily {
  static constexpr std::size_t WORDS = (COUNT + 7) / 8;
  static constexpr bool CONTIGUOUS = START_STEP == 2 && STEP == COUNT;
  // Where step i of vector v lies.
  static constexpr std::array<std::array<std::uint16_t, COUNT>, LENGTH> index = [] {
    std::array<std::array<std::uint16_t, COUNT>, LENGTH> table{};
    for (std::size_t i = 0; i < LENGTH; ++i) {
      for (std::size_t v = 0; v < COUNT; ++v) {
        table[i][v] = static_cast<std::uint16_t>(((v >> 1) * START_STEP + (v & 1) + STEP * i) %
                                                 (COUNT * LENGTH));
      }
    }
    return table;
  }();
};

template <typename Family, std::size_t COUNT>
void compute_parity(const std::uint8_t* data, std::uint8_t* parity) {
  std::uint64_t weighted[Family::WORDS] = {};
  std::uint64_t plain[Family::WORDS] = {};
  std::uint8_t row[MAX_VECTORS] = {};
  for (const auto& step : Family::index) {
    if constexpr (Family::CONTIGUOUS) {  // step i of every vector: bytes side by side
      std::memcpy(row, data + step[0], COUNT);
    } else {
      for (std::size_t v = 0; v < COUNT; ++v) row[v] = data[step[v]];
    }
    for (std::size_t w = 0; w < Family::WORDS; ++w) {
      std::uint64_t x = 0;
      std::memcpy(&x, row + 8 * w, sizeof x);
      weighted[w] = times_alpha8(weighted[w] ^ x);
      plain[w] ^= x;
    }
  }
  std::uint8_t weighted_bytes[MAX_VECTORS];
  std::uint8_t plain_bytes[MAX_VECTORS];
  std::memcpy(weighted_bytes, weighted, sizeof weighted);
  std::memcpy(plain_bytes, plain, sizeof plain);
  for (std::size_t v = 0; v < COUNT; ++v) {
    const std::uint8_t value =
        GF.divide_by_alpha_plus_one[GF.times_alpha[weighted_bytes[v]] ^ plain_bytes[v]];
    parity[v] = value;
    parity[v + COUNT] = static_cast<std::uint8_t>(value ^ plain_bytes[v]);
  }
}

using PVectors = VectorFamily<86, 24, 2, 86>;   // P: 86 columns of 24
using QVectors = VectorFamily<52, 43, 86, 88>;  // Q: 52 diagonals of 43

void write_parity(RawSector sector) {
  std::uint8_t* data = sector.data() + HEADER;
  compute_parity<PVectors, 86>(data, sector.data() + P_PARITY);
  compute_parity<QVectors, 52>(data, sector.data() + Q_PARITY);
}

void put_le32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Holds for 0 to 99: 74 gives 7 * 16 + 4 = 0x74.
std::uint8_t bcd(std::int64_t value) {
  return static_cast<std::uint8_t>(value / 10 * 16 + value % 10);
}

}  // namespace

bool has_sync_pattern(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < SYNC_SIZE || bytes[0] != 0 || bytes[11] != 0) return false;
  return std::all_of(bytes.begin() + 1, bytes.begin() + 11,
                     [](std::uint8_t b) { return b == 0xFF; });
}

std::uint32_t cd_edc(std::span<const std::uint8_t> bytes) {
  std::uint32_t edc = 0;
  std::size_t at = 0;
  const auto le32 = [&](std::size_t i) {
    return std::uint32_t{bytes[i]} | std::uint32_t{bytes[i + 1]} << 8 |
           std::uint32_t{bytes[i + 2]} << 16 | std::uint32_t{bytes[i + 3]} << 24;
  };
  for (; at + 8 <= bytes.size(); at += 8) {
    const std::uint32_t low = edc ^ le32(at);
    const std::uint32_t high = le32(at + 4);
    edc = EDC_SLICES[7][low & 0xFF] ^ EDC_SLICES[6][(low >> 8) & 0xFF] ^
          EDC_SLICES[5][(low >> 16) & 0xFF] ^ EDC_SLICES[4][low >> 24] ^
          EDC_SLICES[3][high & 0xFF] ^ EDC_SLICES[2][(high >> 8) & 0xFF] ^
          EDC_SLICES[1][(high >> 16) & 0xFF] ^ EDC_SLICES[0][high >> 24];
  }
  for (; at < bytes.size(); ++at) edc = EDC_TABLE[(edc ^ bytes[at]) & 0xFF] ^ (edc >> 8);
  return edc;
}

void write_sector_header(RawSector sector, std::int64_t lba, std::uint8_t mode) {
  sector[0] = 0;
  std::fill(sector.begin() + 1, sector.begin() + 11, std::uint8_t{0xFF});
  sector[11] = 0;
  const std::int64_t frames = lba + LEAD_IN_FRAMES;
  sector[12] = bcd(frames / FRAMES_PER_MINUTE);
  sector[13] = bcd(frames / FRAMES_PER_SECOND % 60);
  sector[14] = bcd(frames % FRAMES_PER_SECOND);
  sector[MODE_BYTE] = mode;
  if (mode == 2) {
    for (const std::size_t at : {MODE2_SUBHEADER, MODE2_SUBHEADER + 4}) {
      sector[at] = 0;                 // file number
      sector[at + 1] = 0;             // channel
      sector[at + 2] = SUBMODE_DATA;  // a Form 1 data sector
      sector[at + 3] = 0;             // coding information
    }
  }
}

void seal_mode1_sector(RawSector sector) {
  put_le32(sector.data() + EDC_MODE1_END, cd_edc(sector.first(EDC_MODE1_END)));
  // Bytes 2068-2075 lie within the parity's range, so they must be cleared before it is computed.
  std::fill(sector.begin() + EDC_MODE1_END + 4, sector.begin() + P_PARITY, std::uint8_t{0});
  write_parity(sector);
}

void seal_mode2_form1_sector(RawSector sector) {
  put_le32(sector.data() + EDC_MODE2_END,
           cd_edc(sector.subspan(MODE2_SUBHEADER, EDC_MODE2_END - MODE2_SUBHEADER)));
  // write_parity reads from byte 12 on, so the header is set aside, zeroed for the computation and
  // then put back.
  std::array<std::uint8_t, 4> header{};
  std::copy_n(sector.begin() + HEADER, 4, header.begin());
  std::fill_n(sector.begin() + HEADER, 4, std::uint8_t{0});
  write_parity(sector);
  std::copy(header.begin(), header.end(), sector.begin() + HEADER);
}

std::int64_t sector_header_lba(ConstRawSector sector) {
  const auto from_bcd = [](std::uint8_t b) { return std::int64_t{b >> 4} * 10 + (b & 0x0F); };
  return from_bcd(sector[12]) * FRAMES_PER_MINUTE + from_bcd(sector[13]) * FRAMES_PER_SECOND +
         from_bcd(sector[14]) - LEAD_IN_FRAMES;
}
