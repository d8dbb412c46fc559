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
#include "handmade_volume.h"
#include "platform/path_style.h"
#include "support/disc_reasons.h"
#include "support/temp_dir.h"

namespace {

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
