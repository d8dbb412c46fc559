// Reading ranges of a real file and clipping items: no read or copy may go past the buffer it
// fills or the bytes that actually arrived.
#include "walkers/archive_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_source.h"

namespace {

class ReadRangeTest : public ::testing::Test {
 protected:
  static constexpr std::size_t FILE_SIZE = 10000;

  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            (std::string("walkers_read_range_") +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::FILE* out = std::fopen(path_.string().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    for (std::size_t i = 0; i < FILE_SIZE; ++i) std::fputc(static_cast<int>(i * 7 % 251), out);
    std::fclose(out);
    ASSERT_TRUE(open_input_file(path_.string(), file_));
    source_ = file_source(file_);
  }
  void TearDown() override {
    close_input_file(file_);
    std::filesystem::remove(path_);
  }

  // Reads into a buffer with guard bytes behind `capacity`, and checks they stay untouched.
  std::size_t read(std::int64_t start, std::int64_t length, std::size_t capacity) {
    buffer_.assign(capacity + 16, 0xEE);
    const std::size_t got = read_range(source_, start, length, buffer_.data(), capacity);
    for (std::size_t i = capacity; i < buffer_.size(); ++i) EXPECT_EQ(buffer_[i], 0xEE) << i;
    for (std::size_t i = 0; i < got; ++i) {
      EXPECT_EQ(buffer_[i], static_cast<std::uint8_t>((start + i) * 7 % 251)) << i;
    }
    return got;
  }

  std::filesystem::path path_;
  InputFile file_;
  ByteSource source_;
  std::vector<std::uint8_t> buffer_;
};

TEST_F(ReadRangeTest, ReadsExactlyTheRangeWhenItFits) { EXPECT_EQ(read(2048, 4096, 8192), 4096u); }

TEST_F(ReadRangeTest, StopsAtTheBuffersEnd) { EXPECT_EQ(read(0, 9000, 1000), 1000u); }

TEST_F(ReadRangeTest, StopsAtTheArchivesEnd) {
  EXPECT_EQ(read(8192, 4096, 8192), FILE_SIZE - 8192);
}

TEST_F(ReadRangeTest, ReadsNothingForAnEmptyOrNegativeLength) {
  EXPECT_EQ(read(2048, 0, 8192), 0u);
  EXPECT_EQ(read(2048, -2048, 8192), 0u);
  EXPECT_EQ(read(2048, -65535LL * 2048, 8192), 0u);
}

TEST_F(ReadRangeTest, ReadsNothingPastTheArchivesEnd) {
  EXPECT_EQ(read(65535LL * 2048, 2048, 8192), 0u);
  EXPECT_EQ(read(FILE_SIZE, 2048, 8192), 0u);
}

TEST_F(ReadRangeTest, ReadsAtTheOffsetWhateverWasReadBefore) {
  EXPECT_EQ(read(5000, 100, 100), 100u);
  EXPECT_EQ(read(10, 100, 100), 100u);  // the helper checks the bytes come from offset 10
}

struct ClipCase {
  std::uint32_t offset;
  std::uint32_t size;
  std::size_t available;
  std::size_t capacity;
  std::size_t want_size;
};

class ClipItemTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipItemTest, KeepsOnlyWhatWasReadAndFits) {
  const ClipCase& c = GetParam();
  const ItemBytes item = clip_item(c.offset, c.size, c.available, c.capacity);
  EXPECT_EQ(item.size, c.want_size);
  if (item.size > 0) {
    EXPECT_EQ(item.offset, c.offset);
    EXPECT_LE(item.offset + item.size, c.available);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Items, ClipItemTest,
    ::testing::Values(ClipCase{100, 600, 4096, 114688, 600},          // inside
                      ClipCase{4000, 600, 4096, 114688, 96},          // reaches past the bundle
                      ClipCase{4096, 600, 4096, 114688, 0},           // begins at its end
                      ClipCase{0xFFFFFF, 600, 4096, 114688, 0},       // begins far past it
                      ClipCase{8, 0xFFFFFF, 491520, 114688, 114688},  // more than the item buffer
                      ClipCase{0, 0xFFFFFF, 0, 114688, 0}));          // nothing was read

}  // namespace
