/*
 * Checks how a prefix and a picture number become a file name and then a full path. The tables fix
 * three ranges: a negative number adds no digits, 0 to 4095 adds the low byte as two upper-case
 * hexadecimal digits, and 4096 upwards adds the low twelve bits as three. The name then gets its
 * extension, and the path puts the output directory in front.
 */
#include "output/naming.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct SuffixCase {
  std::int32_t number;
  const char* suffix;
};

class PictureStem : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(PictureStem, GivesTheDigitsOfTheNumber) {
  // A stem without a name and without digits is "_".
  const std::string suffix = GetParam().suffix;
  EXPECT_EQ(picture_stem("", GetParam().number), suffix.empty() ? "_" : suffix);
  EXPECT_EQ(picture_stem("TELOP", GetParam().number), std::string("TELOP") + GetParam().suffix);
}

// Numbers that differ only in higher bits share a suffix: 256 is 0x100 and gives 00, just as 0
// does. The width changes between 4095, which gives FF, and 4096, which gives 000.
INSTANTIATE_TEST_SUITE_P(Table, PictureStem,
                         ::testing::Values(SuffixCase{-1, ""}, SuffixCase{INT32_MIN, ""},
                                           SuffixCase{0, "00"}, SuffixCase{10, "0A"},
                                           SuffixCase{171, "AB"}, SuffixCase{255, "FF"},
                                           SuffixCase{256, "00"}, SuffixCase{4095, "FF"},
                                           SuffixCase{4096, "000"}, SuffixCase{4096 + 961, "3C1"},
                                           SuffixCase{8191, "FFF"}, SuffixCase{8192, "000"},
                                           SuffixCase{0x7ABCD, "BCD"},
                                           SuffixCase{INT32_MAX, "FFF"}));

struct NameCase {
  const char* prefix;
  std::int32_t number;
  const char* name;
};

class OutputName : public ::testing::TestWithParam<NameCase> {};

// There is no underscore fallback here: an empty prefix with -1 gives just the extension, while
// picture_stem gives "_".
TEST_P(OutputName, JoinsPrefixSuffixAndExtension) {
  EXPECT_EQ(make_output_name(GetParam().prefix, GetParam().number), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Table, OutputName,
                         ::testing::Values(NameCase{"BGCG", 4096, "BGCG000.BMP"},
                                           NameCase{"BGCG", 4096 + 961, "BGCG3C1.BMP"},
                                           NameCase{"PORT", 0, "PORT00.BMP"},
                                           NameCase{"PORT", 26, "PORT1A.BMP"},
                                           NameCase{"PORT", 256, "PORT00.BMP"},
                                           NameCase{"EVENTCG", -1, "EVENTCG.BMP"},
                                           // An SSCG entry without a name, as ever.
                                           NameCase{"", -1, ".BMP"},
                                           // A directory name keeps its case.
                                           NameCase{"ss_Title01", -1, "ss_Title01.BMP"}));

// The directory has to bring its own trailing separator, of either kind. An empty one gives a bare
// file name.
TEST(OutputPath, FollowsTheOutputDirectoryWithNothingBetween) {
  RunState state;
  std::string path;
  state.output_dir = "/opt/pak2bmp/bin/";
  assign_output_path(path, state, "PORT", 26);
  EXPECT_EQ(path, "/opt/pak2bmp/bin/PORT1A.BMP");
  state.output_dir = "C:\\GAME\\";
  assign_output_path(path, state, "BGCG", 4096);
  EXPECT_EQ(path, "C:\\GAME\\BGCG000.BMP");
  state.output_dir = "";
  assign_output_path(path, state, "ss_a", -1);
  EXPECT_EQ(path, "ss_a.BMP");
}

// The same string is passed twice, the second result being shorter, so appending or leaving an old
// tail would show.
TEST(OutputPath, AssignReplacesALongerEarlierPath) {
  RunState state;
  state.output_dir = "/out/";
  std::string path;
  assign_output_path(path, state, "A_VERY_LONG_DIRECTORY_NAME", -1);
  assign_output_path(path, state, "PORT", 1);
  EXPECT_EQ(path, "/out/PORT01.BMP");
}

}  // namespace
