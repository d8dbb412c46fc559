// A small volume written here byte by byte, so that the test runs in every build, the Windows
// one under Wine included: the image is read through the system's own file calls, and a cue
// sheet in another folder names its data file by a relative path in the system's spelling.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "disc/disc_image.h"
#include "disc/raw_sector.h"
#include "support/temp_dir.h"
#include "platform/path_style.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t SECTOR = 2048;

void put_both_endian32(Bytes& b, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    b[at + 7 - i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// Appends a directory record of `name` (0x00 and 0x01 for "." and "..") to `sector`'s bytes.
std::size_t add_record(Bytes& b, std::size_t sector, std::size_t& at, const std::string& name,
                       std::uint32_t extent, std::uint32_t size, bool folder) {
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
Handmade handmade_volume() {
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

Bytes mode2_sectors(const Bytes& iso) {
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

void write_bytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::string read_all(const ByteSource& source) {
  std::string bytes(static_cast<std::size_t>(source.size), '\0');
  bytes.resize(read_at(source, 0, reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
  return bytes;
}

TEST(HandmadeImage, ReadsBareAndThroughACueSheetInAnotherFolder) {
  const Handmade h = handmade_volume();
  const TempDir dir;
  std::filesystem::create_directories(dir.path / "images");
  std::filesystem::create_directories(dir.path / "sheets");
  write_bytes(dir / "images/Disc One.iso", h.iso);
  write_bytes(dir / "images/disc.bin", mode2_sectors(h.iso));
  const char separator = NATIVE_PATH_STYLE == PathStyle::Windows ? '\\' : '/';
  const std::string relative = std::string("..") + separator + "images" + separator + "disc.bin";
  dir.write(
      "sheets/disc.cue",
      "FILE \"" + relative + "\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n");

  for (const std::string& path : {dir / "images/Disc One.iso", dir / "sheets/disc.cue"}) {
    SCOPED_TRACE(path);
    DiscImage image;
    std::string error;
    EXPECT_TRUE(looks_like_disc_image(path));
    ASSERT_TRUE(open_disc_image(path, image, error)) << error;
    EXPECT_EQ(image.folder, "/DISC");
    ASSERT_EQ(image.files.size(), 2u);
    EXPECT_EQ(image.files[0].name, "1ST.BIN");
    EXPECT_EQ(image.files[0].extent_sector, 20);
    EXPECT_EQ(image.files[0].directory_record_sector, 19);
    EXPECT_EQ(image.files[1].name, "Port.pak");
    EXPECT_TRUE(read_all(disc_file_source(image, image.files[0])) == h.index);
    EXPECT_EQ(read_all(disc_file_source(image, *find_disc_file(image, "PORT.PAK"))), h.archive);
    close_disc_image(image);
  }
}

TEST(HandmadeImage, ACueSheetNamingAMissingFileSaysWhich) {
  const TempDir dir;
  dir.write("a.cue", "FILE \"no such.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
  DiscImage image;
  std::string error;
  EXPECT_FALSE(open_disc_image(dir / "a.cue", image, error));
  EXPECT_EQ(error, "the cue sheet names 'no such.bin', which is missing");
}

}  // namespace
