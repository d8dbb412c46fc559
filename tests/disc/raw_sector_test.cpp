// The codes of raw sectors, each checked by a second computation written another way: the EDC
// bit by bit against the table-driven CRC, and the parity by the syndromes of every P and Q
// codeword, which are all zero exactly when the parity is right.
#include "disc/raw_sector.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "sector_check.h"

namespace {

Sector random_user_data(std::uint8_t mode, std::int64_t lba, unsigned seed) {
  Sector s{};
  std::mt19937 random(seed);
  write_sector_header(s, lba, mode);
  const std::size_t from = mode == 1 ? MODE1_USER_DATA : MODE2_USER_DATA;
  for (std::size_t i = from; i < from + SECTOR_SIZE; ++i)
    s[i] = static_cast<std::uint8_t>(random());
  return s;
}

TEST(CdEdc, TableAgreesWithBitwiseCrc) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> bytes(2352);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{2056},
                                 std::size_t{2064}, std::size_t{2352}}) {
    EXPECT_EQ(cd_edc({bytes.data(), size}), edc_bitwise(bytes.data(), size)) << size;
  }
  // One flipped bit changes it.
  const std::uint32_t before = cd_edc(bytes);
  bytes[1000] ^= 0x10;
  EXPECT_NE(cd_edc(bytes), before);
}

TEST(SectorHeader, SyncAddressAndMode) {
  struct Case {
    std::int64_t lba;
    std::uint8_t minutes, seconds, frames;  // BCD, counted from 150 frames before block 0
  };
  for (const Case c :
       {Case{0, 0x00, 0x02, 0x00}, Case{16, 0x00, 0x02, 0x16}, Case{74, 0x00, 0x02, 0x74},
        Case{75, 0x00, 0x03, 0x00}, Case{4350, 0x01, 0x00, 0x00}, Case{449849, 0x99, 0x59, 0x74}}) {
    for (const std::uint8_t mode : {std::uint8_t{1}, std::uint8_t{2}}) {
      Sector s{};
      write_sector_header(s, c.lba, mode);
      EXPECT_TRUE(has_sync_pattern(s));
      EXPECT_EQ(s[12], c.minutes) << c.lba;
      EXPECT_EQ(s[13], c.seconds) << c.lba;
      EXPECT_EQ(s[14], c.frames) << c.lba;
      EXPECT_EQ(s[15], mode);
      if (mode == 2) {
        EXPECT_EQ(s[18] & SUBMODE_FORM2, 0);  // Form 1
        EXPECT_EQ(s[18], s[22]);              // the subheader is written twice
      }
    }
  }
  Sector not_sync{};
  not_sync[5] = 0xFF;
  EXPECT_FALSE(has_sync_pattern(not_sync));
}

TEST(SealMode1, EdcOverHeaderAndDataAndEveryCodewordValid) {
  for (unsigned seed = 0; seed < 4; ++seed) {
    Sector s = random_user_data(1, 1000 + seed, seed);
    seal_mode1_sector(s);
    EXPECT_EQ(stored_le32(s, 2064), edc_bitwise(s.data(), 2064));
    for (std::size_t i = 2068; i < 2076; ++i) EXPECT_EQ(s[i], 0) << i;
    EXPECT_EQ(broken_codewords(s), 0);
  }
}

TEST(SealMode2Form1, EdcFromSubheaderAndParityWithZeroHeader) {
  for (unsigned seed = 0; seed < 4; ++seed) {
    Sector s = random_user_data(2, 2000 + seed, seed);
    seal_mode2_form1_sector(s);
    EXPECT_EQ(stored_le32(s, 2072), edc_bitwise(s.data() + 16, 2056));
    EXPECT_EQ(s[12], 0x00);  // the header is kept...
    EXPECT_EQ(s[15], 2);
    // ...but the parity is that of the sector with those four bytes zero.
    EXPECT_NE(broken_codewords(s), 0);
    Sector zero_header = s;
    std::fill_n(zero_header.begin() + 12, 4, std::uint8_t{0});
    EXPECT_EQ(broken_codewords(zero_header), 0);
  }
}

TEST(SealMode1, AChangedByteBreaksOneCodewordOfEachFamily) {
  Sector s = random_user_data(1, 5, 11);
  seal_mode1_sector(s);
  s[500] ^= 0x01;
  EXPECT_EQ(broken_codewords(s), 2);  // its column and its diagonal
}

}  // namespace
