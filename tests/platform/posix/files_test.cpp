// The POSIX platform layer: finding 1ST.BIN and the archive whatever their letter case, file
// names from Shift-JIS, and the path of the running executable.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/executable.h"
#include "support/sjis_name_cases.h"
#include "support/temp_dir.h"

namespace {

// Lookups, name conversion, folder creation and path text are checked through the strings the
// platform functions return. Many of them report failure in the value itself: find_in_directory
// gives back the name as asked, list_directory an empty list and existing_target_of an empty
// string. create_directories returns false and fills a reason. The letter-case tests need a file
// system that keeps "1st.bin" and "1ST.BIN" apart.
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
  // "B" (0x42) sorts before "b" (0x62), so "Bgcg.Pak" comes ahead of "bGCG.PAK" and "bgcg.pak".
  // The ".old" file would sort first of all, but its name is longer and no match.
  EXPECT_EQ(find_in_directory(dir.dir(), "BGCG.PAK"), dir.dir() + "Bgcg.Pak");
  EXPECT_EQ(find_in_directory(dir.dir(), "1ST.BIN"), dir.dir() + "1ST.BIN") << "none: as asked";
}

TEST(FindInDirectory, OnlyAsciiLettersFold) {
  TempDir dir;
  dir.write("port_pak", "");
  dir.write("PORT.PAK\xC3\xA9", "");
  // An underscore is not a dot, and the two extra bytes make the other name longer. Neither
  // matches, so the name comes back as asked.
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
  // The current directory belongs to the whole process. It is put back before the check and before
  // TempDir goes away, so later tests don't start in a removed folder.
  std::filesystem::current_path(before);
  EXPECT_EQ(found, "sscg.pak");
}

class FileNameFromSjis : public testing::TestWithParam<SjisNameCase> {};

TEST_P(FileNameFromSjis, ConvertsAndReplacesWhatCannotBeAName) {
  EXPECT_EQ(file_name_from_sjis(GetParam().sjis), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileNameFromSjis, SJIS_NAME_CASES);

TEST(CreateDirectories, MakesEveryMissingFolderAndAcceptsExistingOnes) {
  TempDir dir;
  // The path mixes non-ASCII bytes, a doubled slash and a trailing one; the extra slashes must not
  // count as folders with empty names.
  const std::string deep = dir / "\xCE\x94\xCE\xAF\xCF\x83\xCE\xBA\xCE\xBF\xCF\x82/a//b/";
  std::string reason;
  ASSERT_TRUE(create_directories(deep, reason)) << reason;
  EXPECT_TRUE(is_directory(dir / "\xCE\x94\xCE\xAF\xCF\x83\xCE\xBA\xCE\xBF\xCF\x82/a/b"));
  EXPECT_TRUE(create_directories(deep, reason)) << "already there: " << reason;
  EXPECT_TRUE(create_directories(dir.dir(), reason)) << reason;
}

TEST(CreateDirectories, AFileInTheWayIsNamed) {
  TempDir dir;
  dir.write("file", "x");
  std::string reason;
  EXPECT_FALSE(create_directories(dir / "file", reason));
  EXPECT_EQ(reason, "not a folder: " + (dir / "file"));
  // Here the file stands in the middle of the path. Only the presence of a reason is checked, not
  // its wording.
  EXPECT_FALSE(create_directories(dir / "file/below", reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_FALSE(create_directories("", reason));
}

TEST(IsDirectory, OnlyFolders) {
  TempDir dir;
  dir.write("file", "x");
  EXPECT_TRUE(is_directory(dir.dir()));
  EXPECT_FALSE(is_directory(dir / "file"));
  EXPECT_FALSE(is_directory(dir / "missing"));
}

TEST(ListDirectory, NamesInByteOrderWithoutDotEntries) {
  TempDir dir;
  dir.write("b", "");
  dir.write("\xE3\x83\x87", "");
  dir.write("A", "");
  std::filesystem::create_directory(dir / "sub");
  // Bytes compare as unsigned: "A" is 0x41, "b" 0x62, "s" 0x73, and the UTF-8 name starts with
  // 0xE3, so it comes last.
  EXPECT_EQ(list_directory(dir.dir()), (std::vector<std::string>{"A", "b", "sub", "\xE3\x83\x87"}));
  EXPECT_TRUE(list_directory(dir / "missing").empty());
}

TEST(ExecutablePath, IsTheAbsolutePathOfThisTestProgram) {
  const std::string path = executable_path();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  // Tied to the name of the built test program: renaming that target breaks this check.
  EXPECT_EQ(std::filesystem::path(path).filename(), "platform_posix_tests");
}

TEST(ExistingTargetOf, FollowsWhatIsThereAndTakesBackFoldersStillToMake) {
  TempDir dir;
  std::filesystem::create_directories(dir.path / "disc/sub");
  std::filesystem::create_directory_symlink(dir / "disc/sub", dir / "link");
  const std::string disc = dir / "disc";
  EXPECT_EQ(existing_target_of(disc), disc);
  // The ".." takes back a folder that doesn't exist, which leaves disc. Without it, as in
  // "/nothere" below, a missing part remains and the result is empty.
  EXPECT_EQ(existing_target_of(disc + "/nothere/.."), disc);
  EXPECT_EQ(existing_target_of(disc + "/a/b/../.."), disc);
  EXPECT_EQ(existing_target_of(dir / "new/../disc/."), disc);
  EXPECT_EQ(existing_target_of(disc + "/nothere"), "");
  EXPECT_EQ(existing_target_of(disc + "/a/b/.."), "") << "a is still to be made";
  // ".." after a link is the parent of where the link leads, as the system has it.
  EXPECT_TRUE(same_file(existing_target_of(dir / "link/.."), disc));
}

TEST(PathText, TheLastNameAndItsExtension) {
  EXPECT_EQ(file_name_of("disc/BGCG.PAK"), "BGCG.PAK");
  EXPECT_EQ(file_name_of("BGCG.PAK"), "BGCG.PAK");
  EXPECT_EQ(file_name_of("disc/"), "");
  EXPECT_EQ(with_extension("new/game.bin", ".cue"), "new/game.cue");
  // The dot belongs to the folder, so the name has no extension to replace and ".cue" is added.
  EXPECT_EQ(with_extension("new.d/game", ".cue"), "new.d/game.cue");
  EXPECT_EQ(with_extension("game.tar.bin", ".cue"), "game.tar.cue");
  EXPECT_EQ(with_extension(".bin", ".cue"), ".bin.cue") << "a hidden name has no extension";
  // An extension given without its dot gets one.
  EXPECT_EQ(with_extension("game.bin", "cue"), "game.cue");
}

}  // namespace
