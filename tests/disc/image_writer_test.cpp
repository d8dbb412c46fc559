// Writing images back, on images made the way a user's are: the sample disc in an ISO made by
// xorriso, wrapped by make_image into raw Mode 1 and Mode 2 Form 1 sectors, bare and behind a
// cue sheet. Each new image is read back through open_disc_image and compared byte for byte
// with the one it was made from; its raw sectors are checked by a computation of their own.
#include "disc/image_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fixture_images.h"
#include "platform/file_set.h"
#include "sector_check.h"
#include "support/disc_reasons.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string read_text(const std::string& path) {
  const Bytes bytes = read_file(path);
  return {bytes.begin(), bytes.end()};
}
std::string in_quotes(const std::string& path) { return "'" + path + "'"; }
std::string grouped(std::int64_t n) {
  std::string text = std::to_string(n);
  if (text.size() > 3) text.insert(text.size() - 3, ",");
  return text;
}

Bytes read_source(const ByteSource& source) {
  Bytes bytes(static_cast<std::size_t>(source.size));
  bytes.resize(read_at(source, 0, bytes.data(), bytes.size()));
  return bytes;
}

Bytes random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

struct Format {
  const char* name;
  const char* image;  // what is opened
  const char* data;   // the file holding the track
};
const Format FORMATS[] = {
    {"Cooked", "disc.iso", "disc.iso"},
    {"Mode1", "mode1.img", "mode1.img"},
    {"Mode2Cue", "Mode Two.cue", "Mode Two.bin"},
};

class ImageWriterTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    link_fixture_images(PAK2BMP_FIXTURE_IMAGES, dir_->path);
    fs::create_directories(*dir_ / "out/sub");
  }
  static void TearDownTestSuite() { delete dir_; }

  static TempDir* dir_;
};
TempDir* ImageWriterTest::dir_ = nullptr;

class ImageWriter : public ImageWriterTest, public ::testing::WithParamInterface<Format> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(open_disc_image(*dir_ / GetParam().image, image_, error)) << error;
    telopcg_ = find_disc_file(image_, "TELOPCG.PAK");
    ASSERT_NE(telopcg_, nullptr);
    new_image_ = *dir_ / ("out/" + std::string(GetParam().name) + ".bin");
    new_cue_ = *dir_ / ("out/" + std::string(GetParam().name) + ".cue");
  }
  void TearDown() override {
    fs::remove(new_image_);
    fs::remove(new_cue_);
  }

  // Where the user data of track sector `sector` begins in the data file.
  std::size_t user_data_at(std::int64_t sector) const {
    return static_cast<std::size_t>(image_.track.first_byte + sector * image_.track.sector_size +
                                    image_.track.user_data_offset);
  }
  bool raw() const { return image_.track.mode != TrackMode::Mode1Cooked; }

  DiscImage image_;
  const DiscFile* telopcg_ = nullptr;
  std::string new_image_;
  std::string new_cue_;
};

TEST_P(ImageWriter, NothingReplacedGivesTheSameImage) {
  std::string error;
  ASSERT_TRUE(write_patched_image(image_, {}, new_image_, new_cue_, error)) << error;
  EXPECT_TRUE(read_file(new_image_) == read_file(image_.data_path));
  EXPECT_EQ(fs::exists(new_cue_), image_.from_cue_sheet);
}

// A new TELOPCG.PAK of the same size, of one byte less, and of half the size.
TEST_P(ImageWriter, AReplacedFileReadsBackAndNothingElseChanges) {
  const Bytes old_data = read_file(image_.data_path);
  const std::size_t old_size = static_cast<std::size_t>(telopcg_->size);
  for (const std::size_t size : {old_size, old_size - 1, old_size / 2 + 7}) {
    SCOPED_TRACE(size);
    const Bytes telopcg = random_bytes(size, static_cast<unsigned>(size));
    std::string error;
    ASSERT_TRUE(write_patched_image(image_, {{telopcg_, telopcg}}, new_image_, new_cue_, error))
        << error;

    DiscImage written;
    ASSERT_TRUE(open_disc_image(image_.from_cue_sheet ? new_cue_ : new_image_, written, error))
        << error;
    ASSERT_EQ(written.files.size(), image_.files.size());
    for (std::size_t i = 0; i < image_.files.size(); ++i) {
      const DiscFile& file = written.files[i];
      SCOPED_TRACE(file.name);
      EXPECT_EQ(file.extent_sector, image_.files[i].extent_sector);
      const Bytes expected = file.name == "TELOPCG.PAK"
                                 ? telopcg
                                 : read_source(disc_file_source(image_, image_.files[i]));
      EXPECT_TRUE(read_source(disc_file_source(written, file)) == expected);
    }
    close_disc_image(written);

    // Its directory record holds the new size in both byte orders.
    const Bytes data = read_file(new_image_);
    ASSERT_EQ(data.size(), old_data.size());
    const std::size_t field =
        user_data_at(telopcg_->directory_record_sector) + telopcg_->directory_record_offset + 10;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(data[field + i], static_cast<std::uint8_t>(size >> (8 * i)));
      EXPECT_EQ(data[field + 7 - i], static_cast<std::uint8_t>(size >> (8 * i)));
    }
    // The rest of its last sector is zero.
    const std::size_t end = user_data_at(telopcg_->extent_sector) +
                            (size / 2048) * static_cast<std::size_t>(image_.track.sector_size) +
                            size % 2048;
    const std::size_t last_end = user_data_at(telopcg_->extent_sector + (size - 1) / 2048) + 2048;
    for (std::size_t at = end; at < last_end; ++at) ASSERT_EQ(data[at], 0) << at;

    // Every sector but the rewritten ones is as it was, and every raw sector passes the check.
    const auto sector_size = static_cast<std::size_t>(image_.track.sector_size);
    const auto first = static_cast<std::size_t>(image_.track.first_byte);
    const auto rewritten = [&](std::int64_t sector) {
      return sector == telopcg_->directory_record_sector ||
             (sector >= telopcg_->extent_sector &&
              sector < telopcg_->extent_sector + static_cast<std::int64_t>((size + 2047) / 2048));
    };
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(first),
                           old_data.begin()));
    int changed = 0;
    int bad = 0;
    for (std::int64_t s = 0; s < image_.track.sector_count; ++s) {
      const std::size_t at = first + static_cast<std::size_t>(s) * sector_size;
      const bool same = std::equal(data.begin() + static_cast<std::ptrdiff_t>(at),
                                   data.begin() + static_cast<std::ptrdiff_t>(at + sector_size),
                                   old_data.begin() + static_cast<std::ptrdiff_t>(at));
      if (!rewritten(s)) {
        EXPECT_TRUE(same) << "sector " << s;
        continue;
      }
      changed += !same;
      if (raw()) {
        Sector sector;
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), RAW_SECTOR_SIZE,
                    sector.begin());
        bad += !sector_codes_right(sector);
        // The header (and a Mode 2 subheader) is kept.
        EXPECT_TRUE(std::equal(sector.begin(), sector.begin() + image_.track.user_data_offset,
                               old_data.begin() + static_cast<std::ptrdiff_t>(at)));
      }
    }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(bad, 0);
    // Whatever follows the track (an audio track behind the cue's) is as it was.
    const std::size_t track_end =
        first + static_cast<std::size_t>(image_.track.sector_count) * sector_size;
    EXPECT_TRUE(std::equal(data.begin() + static_cast<std::ptrdiff_t>(track_end), data.end(),
                           old_data.begin() + static_cast<std::ptrdiff_t>(track_end)));
  }
}

// The staged image's layout covers the new data file run after run, and every run it says was
// copied holds the source's bytes from where it says; only the rewritten sectors are its own.
TEST_P(ImageWriter, TheLayoutSaysWhereEveryByteCameFrom) {
  const Bytes old_data = read_file(image_.data_path);
  const Bytes telopcg = random_bytes(static_cast<std::size_t>(telopcg_->size) / 2, 4);
  StagedImage staged;
  ASSERT_TRUE(stage_patched_image(image_, {{telopcg_, telopcg}}, new_image_, new_cue_, staged));
  const std::vector<ImageRun> layout = staged.layout;
  const std::vector<SetFile> set = staged_image_set(staged);
  std::size_t failed = 0;
  std::string reason;
  ASSERT_EQ(commit_file_set(set, failed, reason), CommitResult::Committed) << reason;
  const Bytes data = read_file(new_image_);

  std::int64_t at = 0;
  std::int64_t own = 0;
  for (const ImageRun& run : layout) {
    ASSERT_EQ(run.new_byte, at);
    ASSERT_GT(run.size, 0);
    at += run.size;
    if (run.source_byte == NEW_BYTES) {
      own += run.size;
      continue;
    }
    ASSERT_LE(run.source_byte + run.size, static_cast<std::int64_t>(old_data.size()));
    EXPECT_TRUE(std::equal(data.begin() + run.new_byte, data.begin() + run.new_byte + run.size,
                           old_data.begin() + run.source_byte))
        << run.new_byte;
  }
  EXPECT_EQ(at, static_cast<std::int64_t>(data.size()));
  // TELOPCG's new sectors and its directory record's sector.
  const std::int64_t rebuilt = (static_cast<std::int64_t>(telopcg.size()) + 2047) / 2048 + 1;
  EXPECT_EQ(own, rebuilt * image_.track.sector_size);
}

TEST_P(ImageWriter, AFileThatOutgrewItsPlaceWritesNothing) {
  const std::size_t sectors = (static_cast<std::size_t>(telopcg_->size) + 2047) / 2048;
  struct Case {
    std::size_t size;
    const char* error;
  };
  for (const Case c :
       {Case{sectors * 2048 + 1, "TELOPCG.PAK needs 1 more sector; --relocate would move it from sector "},
        Case{(sectors + 2) * 2048 + 1,
             "TELOPCG.PAK needs 3 more sectors; --relocate would move it from sector "}}) {
    const FileReplacement telopcg{telopcg_, Bytes(c.size, 0x55)};
    const FileReplacement port{find_disc_file(image_, "PORT.PAK"), Bytes(10, 0x66)};
    std::string error;
    EXPECT_FALSE(write_patched_image(image_, {port, telopcg}, new_image_, new_cue_, error));
    // From its sector to the end of the track, where nothing follows it.
    EXPECT_EQ(error, c.error + grouped(telopcg_->extent_sector) + " to " +
                         grouped(image_.track.sector_count));
    EXPECT_TRUE(fs::is_empty(*dir_ / "out/sub"));
    EXPECT_FALSE(fs::exists(new_image_));
    EXPECT_FALSE(fs::exists(new_cue_));
  }
  // Nothing of it is left in the folder.
  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(*dir_ / "out"))
    entries += entry.path() != *dir_ / "out/sub";
  EXPECT_EQ(entries, 0u);
}

TEST_P(ImageWriter, TheImageBeingReadIsNeverTheTarget) {
  const Bytes before = read_file(image_.data_path);
  std::string error;
  EXPECT_FALSE(
      write_patched_image(image_, {{telopcg_, Bytes(5, 1)}}, image_.data_path, new_cue_, error));
  EXPECT_EQ(error,
            in_quotes(image_.data_path) + " is the image being read, which is never written");
  EXPECT_TRUE(read_file(image_.data_path) == before);
}

INSTANTIATE_TEST_SUITE_P(Images, ImageWriter, ::testing::ValuesIn(FORMATS),
                         [](const auto& info) { return std::string(info.param.name); });

// The new sheet differs from the old one in its data file's name only, relative to the sheet.
TEST_F(ImageWriterTest, TheNewSheetNamesTheNewDataFile) {
  const TempDir& d = *dir_;
  const std::string old_sheet = read_text(d / "Mode Two.cue");
  const std::string old_name = "\"Mode Two.bin\"";
  ASSERT_NE(old_sheet.find(old_name), std::string::npos);
  DiscImage image;
  std::string error;
  ASSERT_TRUE(open_disc_image(d / "Mode Two.cue", image, error)) << error;
  struct Case {
    const char* image;
    const char* sheet;
    const char* name;  // as the new sheet writes it
  };
  for (const Case c : {Case{"out/new.bin", "out/new.cue", "\"new.bin\""},
                       Case{"out/new disc.bin", "out/sub/new.cue", "\"../new disc.bin\""},
                       Case{"out/sub/new.bin", "out/new.cue", "\"sub/new.bin\""}}) {
    SCOPED_TRACE(c.sheet);
    ASSERT_TRUE(write_patched_image(image, {}, d / c.image, d / c.sheet, error)) << error;
    std::string expected = old_sheet;
    expected.replace(expected.find(old_name), old_name.size(), c.name);
    EXPECT_EQ(read_text(d / c.sheet), expected);
    DiscImage written;
    ASSERT_TRUE(open_disc_image(d / c.sheet, written, error)) << error;
    EXPECT_TRUE(fs::equivalent(written.data_path, d / c.image));
    close_disc_image(written);
    fs::remove(d / c.image);
    fs::remove(d / c.sheet);
  }
}

}  // namespace
