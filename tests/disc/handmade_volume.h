// A small volume written byte by byte, for tests that must run in every build, the Windows one
// under Wine included, where xorriso and the image tools are not at hand.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "disc/raw_sector.h"

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t SECTOR = 2048;

inline void put_both_endian32(Bytes& b, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    b[at + 7 - i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// Appends a directory record of `name` (0x00 and 0x01 for "." and "..") to `sector`'s bytes.
inline std::size_t add_record(Bytes& b, std::size_t sector, std::size_t& at,
                              const std::string& name, std::uint32_t extent, std::uint32_t size,
                              bool folder) {
  const std::size_t length = (33 + name.size() + 1) & ~std::size_t{1};
  const std::size_t start = sector * SECTOR + at;
  b[start] = static_cast<std::uint8_t>(length);
  put_both_endian32(b, start + 2, extent);
  put_both_endian32(b, start + 10, size);
  b[start + 25] = folder ? 0x02 : 0x00;
  b[start + 28] = 1;  // volume sequence number
  b[start + 32] = static_cast<std::uint8_t>(name.size());
  std::copy(name.begin(), name.end(), b.begin() + static_cast<std::ptrdiff_t>(start + 33));
  at += length;
  return start;
}

struct Handmade {
  Bytes iso;
  std::string index;    // 1ST.BIN: three sectors and a bit
  std::string archive;  // Port.pak
};

// Sectors: 16 the primary volume descriptor, 17 the set's end, 18 the root, 19 the folder
// DISC, 20 to 23 1ST.BIN, 24 the archive.
inline Handmade handmade_volume() {
  Handmade h;
  for (int i = 0; i < 3 * 2048 + 100; ++i) h.index += static_cast<char>('a' + i % 26);
  h.archive = "a small archive";
  h.iso.assign(25 * SECTOR, 0);
  Bytes& b = h.iso;
  const std::string cd001 = "CD001";
  b[16 * SECTOR] = 1;
  std::copy(cd001.begin(), cd001.end(), b.begin() + 16 * SECTOR + 1);
  b[16 * SECTOR + 6] = 1;
  put_both_endian32(b, 16 * SECTOR + 80, 25);
  b[16 * SECTOR + 128] = 0x00, b[16 * SECTOR + 129] = 0x08, b[16 * SECTOR + 130] = 0x08;
  b[17 * SECTOR] = 255;
  std::copy(cd001.begin(), cd001.end(), b.begin() + 17 * SECTOR + 1);
  b[17 * SECTOR + 6] = 1;
  std::size_t pvd_root = 156;
  add_record(b, 16, pvd_root, std::string(1, '\0'), 18, SECTOR, true);
  std::size_t at = 0;
  add_record(b, 18, at, std::string(1, '\0'), 18, SECTOR, true);
  add_record(b, 18, at, std::string(1, '\1'), 18, SECTOR, true);
  add_record(b, 18, at, "DISC", 19, SECTOR, true);
  at = 0;
  add_record(b, 19, at, std::string(1, '\0'), 19, SECTOR, true);
  add_record(b, 19, at, std::string(1, '\1'), 18, SECTOR, true);
  add_record(b, 19, at, "1ST.BIN;1", 20, static_cast<std::uint32_t>(h.index.size()), false);
  add_record(b, 19, at, "Port.pak;1", 24, static_cast<std::uint32_t>(h.archive.size()), false);
  std::copy(h.index.begin(), h.index.end(), b.begin() + 20 * SECTOR);
  std::copy(h.archive.begin(), h.archive.end(), b.begin() + 24 * SECTOR);
  return h;
}

inline Bytes mode2_sectors(const Bytes& iso) {
  Bytes raw;
  for (std::size_t s = 0; s < iso.size() / SECTOR; ++s) {
    std::array<std::uint8_t, RAW_SECTOR_SIZE> sector{};
    write_sector_header(sector, static_cast<std::int64_t>(s), 2);
    std::copy_n(iso.begin() + static_cast<std::ptrdiff_t>(s * SECTOR), SECTOR,
                sector.begin() + MODE2_USER_DATA);
    seal_mode2_form1_sector(sector);
    raw.insert(raw.end(), sector.begin(), sector.end());
  }
  return raw;
}

inline void write_bytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}
