// Writing back the small handmade volume, so that the writer runs in every build, the Windows
// one under Wine included: a raw Mode 2 image behind a cue sheet in another folder, written
// into a third folder whose name holds a space, with a new sheet beside the old one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "disc/image_writer.h"
#include "handmade_volume.h"
#include "platform/path_style.h"
#include "sector_check.h"
#include "support/disc_reasons.h"
#include "support/temp_dir.h"

namespace {

Bytes file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes bytes_of(const ByteSource& source) {
  Bytes bytes(static_cast<std::size_t>(source.size));
  bytes.resize(read_at(source, 0, bytes.data(), bytes.size()));
  return bytes;
}

Bytes pattern(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

const char SEPARATOR = NATIVE_PATH_STYLE == PathStyle::Windows ? '\\' : '/';

std::string sheet_naming(const std::string& data) {
  return "FILE \"" + data + "\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n";
}

struct Disc {
  TempDir dir;
  Bytes raw;
  DiscImage image;
};

void open_handmade(Disc& disc) {
  std::filesystem::create_directories(disc.dir.path / "images");
  std::filesystem::create_directories(disc.dir.path / "sheets");
  std::filesystem::create_directories(disc.dir.path / "new images");
  disc.raw = mode2_sectors(handmade_volume().iso);
  write_bytes(disc.dir / "images/disc.bin", disc.raw);
  disc.dir.write("sheets/disc.cue",
                 sheet_naming(std::string("..") + SEPARATOR + "images" + SEPARATOR + "disc.bin"));
  std::string error;
  ASSERT_TRUE(open_disc_image(disc.dir / "sheets/disc.cue", disc.image, error)) << error;
  ASSERT_EQ(disc.image.files.size(), 2u);
}

// 1ST.BIN shrinks from four sectors to one, Port.pak grows to fill its one sector.
TEST(HandmadeWriter, RawSectorsRebuiltAndTheNewSheetNamesTheNewImage) {
  Disc disc;
  ASSERT_NO_FATAL_FAILURE(open_handmade(disc));
  const Bytes index = pattern(100, 1);
  const Bytes port = pattern(2048, 2);
  const std::string new_image = disc.dir / "new images/new.bin";
  const std::string new_sheet = disc.dir / "sheets/new.cue";
  std::string error;
  ASSERT_TRUE(write_patched_image(disc.image,
                                  {{&disc.image.files[1], port}, {&disc.image.files[0], index}},
                                  new_image, new_sheet, error))
      << error;

  std::ifstream sheet(new_sheet, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(sheet), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text,
            sheet_naming(std::string("..") + SEPARATOR + "new images" + SEPARATOR + "new.bin"));

  DiscImage written;
  ASSERT_TRUE(open_disc_image(new_sheet, written, error)) << error;
  ASSERT_EQ(written.files.size(), 2u);
  EXPECT_EQ(written.files[0].size, 100);
  EXPECT_TRUE(bytes_of(disc_file_source(written, written.files[0])) == index);
  EXPECT_TRUE(bytes_of(disc_file_source(written, written.files[1])) == port);
  close_disc_image(written);

  // Sectors 19 (the folder's records), 20 (1ST.BIN's one sector now) and 24 (Port.pak) are
  // rebuilt, each with right codes; 21 to 23 keep the old 1ST.BIN's rest; the others are as
  // they were.
  const Bytes data = file_bytes(new_image);
  ASSERT_EQ(data.size(), disc.raw.size());
  for (std::size_t s = 0; s < data.size() / RAW_SECTOR_SIZE; ++s) {
    SCOPED_TRACE(s);
    const auto at = static_cast<std::ptrdiff_t>(s * RAW_SECTOR_SIZE);
    Sector sector;
    std::copy_n(data.begin() + at, RAW_SECTOR_SIZE, sector.begin());
    EXPECT_TRUE(sector_codes_right(sector));
    const bool same = std::equal(sector.begin(), sector.end(), disc.raw.begin() + at);
    EXPECT_EQ(same, s != 19 && s != 20 && s != 24);
    EXPECT_TRUE(
        std::equal(sector.begin(), sector.begin() + MODE2_USER_DATA, disc.raw.begin() + at));
  }
}

TEST(HandmadeWriter, AFileThatOutgrewItsPlaceLeavesNothing) {
  Disc disc;
  ASSERT_NO_FATAL_FAILURE(open_handmade(disc));
  std::string error;
  EXPECT_FALSE(write_patched_image(disc.image, {{&disc.image.files[1], pattern(2049, 3)}},
                                   disc.dir / "new images/new.bin", disc.dir / "new images/new.cue",
                                   error));
  EXPECT_EQ(error, "Port.pak needs 1 more sector than its place in the image has");
  EXPECT_TRUE(std::filesystem::is_empty(disc.dir.path / "new images"));
}

}  // namespace
