// The POSIX platform layer: finding 1ST.BIN and the archive whatever their letter case, file
// names from Shift-JIS, and the path of the running executable.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/executable.h"
#include "support/temp_dir.h"

namespace {

TEST(FindInDirectory, AnExactNameWins) {
  TempDir dir;
  dir.write("1st.bin", "");
  dir.write("1ST.BIN", "");
  dir.write("1St.bin", "");
  EXPECT_EQ(find_in_directory(dir.dir(), "1ST.BIN"), dir.dir() + "1ST.BIN");
}

TEST(FindInDirectory, OtherwiseTheFirstCaseVariantInByteOrder) {
  TempDir dir;
  dir.write("bgcg.pak", "");
  dir.write("Bgcg.Pak", "");
  dir.write("bGCG.PAK", "");
  dir.write("BGCG.PAK.old", "");
  EXPECT_EQ(find_in_directory(dir.dir(), "BGCG.PAK"), dir.dir() + "Bgcg.Pak");
  EXPECT_EQ(find_in_directory(dir.dir(), "1ST.BIN"), dir.dir() + "1ST.BIN") << "none: as asked";
}

TEST(FindInDirectory, OnlyAsciiLettersFold) {
  TempDir dir;
  dir.write("port_pak", "");
  dir.write("PORT.PAK\xC3\xA9", "");
  EXPECT_EQ(find_in_directory(dir.dir(), "PORT.PAK"), dir.dir() + "PORT.PAK");
}

TEST(FindInDirectory, AMissingDirectoryGivesTheNameAsAsked) {
  EXPECT_EQ(find_in_directory("/nonexistent/disc/", "1ST.BIN"), "/nonexistent/disc/1ST.BIN");
}

TEST(FindInDirectory, AnEmptyDirectoryIsTheCurrentOne) {
  TempDir dir;
  dir.write("sscg.pak", "");
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  const std::string found = find_in_directory("", "SSCG.PAK");
  std::filesystem::current_path(before);
  EXPECT_EQ(found, "sscg.pak");
}

struct NameCase {
  const char* sjis;
  const char* utf8;
};

class FileNameFromSjis : public testing::TestWithParam<NameCase> {};

TEST_P(FileNameFromSjis, ConvertsAndReplacesWhatCannotBeAName) {
  EXPECT_EQ(file_name_from_sjis(GetParam().sjis), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileNameFromSjis,
    testing::Values(NameCase{"ss01a", "ss01a"},
                    NameCase{"\x83\x66\x81\x5B\x83\x5E", "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF"},
                    NameCase{"\xB1\xB2", "\xEF\xBD\xB1\xEF\xBD\xB2"},  // half-width ｱｲ
                    NameCase{"a\x83", "a_"},                           // cut-off double-byte
                    NameCase{"a\xA0z", "a_z"},                         // no character at all
                    NameCase{"..\\x", "..\\x"}, NameCase{"../x", ".._x"}, NameCase{"", ""}));

TEST(ExecutablePath, IsTheAbsolutePathOfThisTestProgram) {
  const std::string path = executable_path();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  EXPECT_EQ(std::filesystem::path(path).filename(), "platform_posix_tests");
}

}  // namespace
