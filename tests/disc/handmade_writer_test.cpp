// Writing back the small handmade volume, so that the writer runs in every build, the Windows
// one under Wine included: a raw Mode 2 image behind a cue sheet in another folder, written
// into a third folder whose name holds a space, with a new sheet beside the old one.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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

// `craft` changes the volume's bytes before they are written into the image.
void open_handmade(Disc& disc, const std::function<void(Bytes&)>& craft = {}) {
  std::filesystem::create_directories(disc.dir.path / "images");
  std::filesystem::create_directories(disc.dir.path / "sheets");
  std::filesystem::create_directories(disc.dir.path / "new images");
  Bytes iso = handmade_volume().iso;
  if (craft) craft(iso);
  disc.raw = mode2_sectors(iso);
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
  EXPECT_EQ(error, "Port.pak needs 1 more sector; --relocate would move it from sector 24 to 25");
  EXPECT_TRUE(std::filesystem::is_empty(disc.dir.path / "new images"));
}

// The sheet's second file, an audio track, is named in the new sheet as the new sheet's folder
// reaches it; the name found there is checked against the file itself.
struct AudioCase {
  const char* name;
  const char* new_sheet;     // in the test's folder
  const char* audio_in_old;  // as the old sheet, in sheets/, names it
  const char* audio_in_new;  // as the new sheet names it ("/" the platform's separator)
  const char* audio_file;    // where the file lies, in the test's folder
};

const AudioCase AUDIO_CASES[] = {
    {"BareNameFromAnotherFolder", "new images/new.cue", "audio.bin", "../sheets/audio.bin",
     "sheets/audio.bin"},
    {"RelativeNameFromAnotherFolder", "new images/deeper/new.cue", "../images/audio.bin",
     "../../images/audio.bin", "images/audio.bin"},
    {"IntoTheFolderOfTheFile", "images/new.cue", "../images/audio.bin", "audio.bin",
     "images/audio.bin"},
    {"SameFolderKeepsTheName", "sheets/new.cue", "./audio.bin", "./audio.bin", "sheets/audio.bin"},
};

std::string native(std::string path) {
  std::replace(path.begin(), path.end(), '/', SEPARATOR);
  return path;
}

class HandmadeAudio : public ::testing::TestWithParam<AudioCase> {};

void PrintTo(const AudioCase& c, std::ostream* os) { *os << c.name; }

TEST_P(HandmadeAudio, TheNewSheetReachesTheSameFile) {
  const AudioCase& c = GetParam();
  Disc disc;
  ASSERT_NO_FATAL_FAILURE(open_handmade(disc));
  std::filesystem::create_directories(std::filesystem::path(disc.dir / c.new_sheet).parent_path());
  disc.dir.write(c.audio_file, "audio");
  const std::string audio_track = std::string("FILE \"") + native(c.audio_in_old) +
                                  "\" BINARY\r\n  TRACK 02 AUDIO\r\n    INDEX 01 00:00:00\r\n";
  disc.dir.write("sheets/disc.cue", sheet_naming(native("../images/disc.bin")) + audio_track);
  std::string error;
  ASSERT_TRUE(open_disc_image(disc.dir / "sheets/disc.cue", disc.image, error)) << error;

  ASSERT_TRUE(write_patched_image(disc.image, {{&disc.image.files[1], pattern(10, 6)}},
                                  disc.dir / "new images/new.bin", disc.dir / c.new_sheet, error))
      << error;
  std::ifstream sheet(disc.dir / c.new_sheet, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(sheet), std::istreambuf_iterator<char>()};
  const std::string audio_line = std::string("FILE \"") + native(c.audio_in_new) + "\" BINARY";
  EXPECT_NE(text.find(audio_line), std::string::npos) << text;
  const auto reached =
      std::filesystem::path(disc.dir / c.new_sheet).parent_path() / native(c.audio_in_new);
  EXPECT_TRUE(std::filesystem::equivalent(reached, disc.dir.path / c.audio_file)) << reached;
  DiscImage written;
  EXPECT_TRUE(open_disc_image(disc.dir / c.new_sheet, written, error)) << error;
}

INSTANTIATE_TEST_SUITE_P(Sheets, HandmadeAudio, ::testing::ValuesIn(AUDIO_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the directory record of `name` begins in the volume.
std::size_t record_of(const Bytes& iso, const std::string& name) {
  const auto at = std::search(iso.begin(), iso.end(), name.begin(), name.end());
  return static_cast<std::size_t>(at - iso.begin()) - 33;
}

// Volumes whose records make a replaced file share sectors with something else: whatever is
// replaced, nothing is written, and the message names both.
struct SharedCase {
  const char* name;
  std::function<void(Bytes&)> craft;
  bool replace_index;  // 1ST.BIN as well as Port.pak
  const char* error;
};

const SharedCase SHARED_CASES[] = {
    {"TwoReplacedFiles",
     [](Bytes& iso) { put_both_endian32(iso, record_of(iso, "Port.pak;1") + 2, 21); }, true,
     "1ST.BIN shares sector 21 with Port.pak"},
    {"AnUnreplacedFile",
     [](Bytes& iso) { put_both_endian32(iso, record_of(iso, "Port.pak;1") + 2, 22); }, false,
     "Port.pak shares sector 22 with 1ST.BIN"},
    {"AFileInAnotherFolder",
     [](Bytes& iso) {
       std::size_t at = 34 + 34 + 38;  // behind ".", ".." and "DISC" in the root
       add_record(iso, 18, at, "README.TXT;1", 23, 2 * SECTOR, false);
     },
     false, "Port.pak shares sector 24 with /README.TXT"},
    {"AFolder", [](Bytes& iso) { put_both_endian32(iso, record_of(iso, "Port.pak;1") + 2, 19); },
     false, "Port.pak shares sector 19 with the folder /DISC"},
    {"TheDescriptors",
     [](Bytes& iso) { put_both_endian32(iso, record_of(iso, "Port.pak;1") + 2, 17); }, false,
     "Port.pak shares sector 17 with the volume descriptors"},
    {"APathTable",
     [](Bytes& iso) {
       put_both_endian32(iso, 16 * SECTOR + 132, 3 * SECTOR);
       iso[16 * SECTOR + 144] = 22;  // the L path table's copy: sectors 22 to 24
     },
     false, "Port.pak shares sector 24 with a path table"},
    // A folder that reading the archives never enters, damaged: its files can't be known.
    {"AFolderThatCantBeRead",
     [](Bytes& iso) {
       std::size_t at = 34 + 34 + 38;
       add_record(iso, 18, at, "OTHER", 0, SECTOR, true);
       iso[0] = 10;
     },
     false,
     "the image's folders can't all be read (directory record at sector 0 is too short for its "
     "name)"},
};

void PrintTo(const SharedCase& c, std::ostream* os) { *os << c.name; }

class HandmadeShared : public ::testing::TestWithParam<SharedCase> {};

TEST_P(HandmadeShared, NothingIsWritten) {
  const SharedCase& c = GetParam();
  Disc disc;
  ASSERT_NO_FATAL_FAILURE(open_handmade(disc, c.craft));
  std::vector<FileReplacement> files{{&disc.image.files[1], pattern(10, 4)}};
  if (c.replace_index) files.push_back({&disc.image.files[0], pattern(100, 5)});
  std::string error;
  EXPECT_FALSE(write_patched_image(disc.image, files, disc.dir / "new images/new.bin",
                                   disc.dir / "new images/new.cue", error));
  EXPECT_EQ(error, c.error);
  EXPECT_TRUE(std::filesystem::is_empty(disc.dir.path / "new images"));
}

INSTANTIATE_TEST_SUITE_P(Volumes, HandmadeShared, ::testing::ValuesIn(SHARED_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
