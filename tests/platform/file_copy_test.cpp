// Copying part of a file onto the end of a temporary file, by the system's copy and through a
// buffer: the bytes asked for, in their place between bytes written before and after.
#include "platform/file_copy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

// Bytes that repeat only after 251, so a piece copied twice, shifted or skipped shows.
std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
  return bytes;
}

constexpr std::size_t FILE_SIZE = (std::size_t{3} << 20) + 12345;  // 3 pieces of 1 MiB and more

struct CopyCase {
  const char* name;
  std::int64_t from;
  std::int64_t length;
  std::int64_t copied;  // what arrives: less where the file ends
};

class FileCopy : public testing::TestWithParam<std::tuple<CopyCase, bool>> {};

TEST_P(FileCopy, ThePartLandsBetweenTheBytesWrittenAroundIt) {
  const auto& [c, in_pieces] = GetParam();
  TempDir dir;
  const std::vector<std::uint8_t> bytes = pattern(FILE_SIZE);
  write_file(dir / "BGCG.PAK", bytes);
  InputFile in;
  ASSERT_TRUE(open_input_file(dir / "BGCG.PAK", in));
  OutputFile out;
  const std::string copy = dir / "COPY.PAK";
  ASSERT_TRUE(create_temporary_file(copy, out));
  const std::vector<std::uint8_t> before = {1, 2, 3};
  const std::vector<std::uint8_t> after = {4, 5};
  ASSERT_TRUE(write_output_file(out, before.data(), before.size()));
  const CopyResult result = in_pieces ? copy_file_part_in_pieces(in, c.from, c.length, out)
                                      : copy_file_part(in, c.from, c.length, out);
  ASSERT_TRUE(write_output_file(out, after.data(), after.size()));
  close_input_file(in);
  EXPECT_FALSE(result.write_failed);
  EXPECT_EQ(result.copied, c.copied);
  ASSERT_EQ(commit_output_file(out, copy), CommitResult::Committed);
  std::vector<std::uint8_t> expected = before;
  expected.insert(expected.end(), bytes.begin() + c.from, bytes.begin() + c.from + c.copied);
  expected.insert(expected.end(), after.begin(), after.end());
  EXPECT_EQ(read_file(copy), expected);
}

const auto S = static_cast<std::int64_t>(FILE_SIZE);
INSTANTIATE_TEST_SUITE_P(
    Parts, FileCopy,
    testing::Combine(testing::Values(CopyCase{"Whole", 0, S, S}, CopyCase{"Nothing", 100, 0, 0},
                                     CopyCase{"OneSectorInside", 6144, 2048, 2048},
                                     CopyCase{"PastTheEnd", S - 1000, 5000, 1000},
                                     CopyCase{"FromTheMiddleToTheEnd", 1234567, S - 1234567,
                                              S - 1234567}),
                     testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<CopyCase, bool>>& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "InPieces" : "");
    });

}  // namespace
