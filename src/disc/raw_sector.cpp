#include "disc/raw_sector.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t EDC_MODE1_END = 2064;
constexpr std::size_t EDC_MODE2_END = 2072;
constexpr std::size_t HEADER = 12;
constexpr std::size_t P_PARITY = 2076;
constexpr std::size_t Q_PARITY = 2248;

constexpr std::array<std::uint32_t, 256> make_edc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xD8018001u : 0u);
    table[i] = crc;
  }
  return table;
}
constexpr auto EDC_TABLE = make_edc_table();

// GF(2^8) with the field polynomial x^8 + x^4 + x^3 + x^2 + 1: `times_alpha[x]` is x times the
// primitive element, `divide_by_alpha_plus_one[x ^ times_alpha[x]]` is x again.
struct ParityTables {
  std::array<std::uint8_t, 256> times_alpha{};
  std::array<std::uint8_t, 256> divide_by_alpha_plus_one{};
};
constexpr ParityTables make_parity_tables() {
  ParityTables t;
  for (std::uint32_t i = 0; i < 256; ++i) {
    const std::uint32_t doubled = (i << 1) ^ ((i & 0x80) != 0 ? 0x11D : 0);
    t.times_alpha[i] = static_cast<std::uint8_t>(doubled);
    t.divide_by_alpha_plus_one[i ^ doubled] = static_cast<std::uint8_t>(i);
  }
  return t;
}
constexpr auto GF = make_parity_tables();

// One family of parity vectors over the bytes from `data` on (the sector from byte 12): vector
// v takes `length` bytes, starting at (v / 2) * `start_step` + v % 2 and stepping by `step`
// modulo the vectors' span; its two parity bytes go to parity[v] and parity[v + count].
void compute_parity(const std::uint8_t* data, std::size_t count, std::size_t length,
                    std::size_t start_step, std::size_t step, std::uint8_t* parity) {
  const std::size_t span = count * length;
  for (std::size_t v = 0; v < count; ++v) {
    std::size_t index = (v >> 1) * start_step + (v & 1);
    std::uint8_t weighted = 0;
    std::uint8_t plain = 0;
    for (std::size_t i = 0; i < length; ++i) {
      const std::uint8_t byte = data[index];
      index += step;
      if (index >= span) index -= span;
      weighted ^= byte;
      plain ^= byte;
      weighted = GF.times_alpha[weighted];
    }
    weighted = GF.divide_by_alpha_plus_one[GF.times_alpha[weighted] ^ plain];
    parity[v] = weighted;
    parity[v + count] = static_cast<std::uint8_t>(weighted ^ plain);
  }
}

void write_parity(RawSector sector) {
  std::uint8_t* data = sector.data() + HEADER;
  compute_parity(data, 86, 24, 2, 86, sector.data() + P_PARITY);   // P: 86 columns of 24
  compute_parity(data, 52, 43, 86, 88, sector.data() + Q_PARITY);  // Q: 52 diagonals of 43
}

void put_le32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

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
  for (const std::uint8_t byte : bytes) edc = EDC_TABLE[(edc ^ byte) & 0xFF] ^ (edc >> 8);
  return edc;
}

void write_sector_header(RawSector sector, std::int64_t lba, std::uint8_t mode) {
  sector[0] = 0;
  std::fill(sector.begin() + 1, sector.begin() + 11, std::uint8_t{0xFF});
  sector[11] = 0;
  const std::int64_t frames = lba + 150;
  sector[12] = bcd(frames / (60 * 75));
  sector[13] = bcd(frames / 75 % 60);
  sector[14] = bcd(frames % 75);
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
  std::fill(sector.begin() + EDC_MODE1_END + 4, sector.begin() + P_PARITY, std::uint8_t{0});
  write_parity(sector);
}

void seal_mode2_form1_sector(RawSector sector) {
  put_le32(sector.data() + EDC_MODE2_END,
           cd_edc(sector.subspan(MODE2_SUBHEADER, EDC_MODE2_END - MODE2_SUBHEADER)));
  std::array<std::uint8_t, 4> header{};
  std::copy_n(sector.begin() + HEADER, 4, header.begin());
  std::fill_n(sector.begin() + HEADER, 4, std::uint8_t{0});
  write_parity(sector);
  std::copy(header.begin(), header.end(), sector.begin() + HEADER);
}

std::int64_t sector_header_lba(ConstRawSector sector) {
  const auto from_bcd = [](std::uint8_t b) { return std::int64_t{b >> 4} * 10 + (b & 0x0F); };
  return (from_bcd(sector[12]) * 60 + from_bcd(sector[13])) * 75 + from_bcd(sector[14]) - 150;
}
