// File names on Windows: no case lookup; Shift-JIS names as the ANSI code page spells them.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

TEST(WindowsFiles, TheNameIsJoinedToTheDirectoryUnchanged) {
  EXPECT_EQ(find_in_directory("D:\\DISC\\", "bgcg.pak"), "D:\\DISC\\bgcg.pak");
  EXPECT_EQ(find_in_directory("", "1ST.BIN"), "1ST.BIN");
}

// 表示_a.BMP: the trail byte of 表 is a backslash (0x95 0x5C), which must never become a
// separator of its own.
const std::string SJIS_NAME = "\x95\x5C\x8E\xA6_a.BMP";

TEST(WindowsFiles, ShiftJisNamesInTheAnsiCodePage) {
  const std::string name = file_name_from_sjis(SJIS_NAME);
  if (GetACP() == 932) {
    EXPECT_EQ(name, SJIS_NAME);  // a Japanese system: the bytes are the file system's own
  } else if (GetACP() == 1252) {
    EXPECT_EQ(name, "___a.BMP");  // no Japanese characters: each becomes "_"
  } else {
    EXPECT_EQ(name.find('\\'), std::string::npos) << name;
    EXPECT_EQ(name.substr(name.size() - 6), "_a.BMP");
  }
}

TEST(WindowsFiles, FullWidthSlashesNeverBecomeSeparators) {
  // ／ and ＼ (81 5E, 81 5F): a best-fit conversion to a Western code page would give / and \.
  const std::string name = file_name_from_sjis(
      "a\x81\x5E\x81\x5F"
      "b");
  if (GetACP() == 932) {
    EXPECT_EQ(name,
              "a\x81\x5E\x81\x5F"
              "b");
  } else {
    EXPECT_EQ(name.find_first_of("/\\"), std::string::npos) << name;
  }
}

TEST(WindowsFiles, AsciiNamesAreTheSameInEveryCodePage) {
  EXPECT_EQ(file_name_from_sjis("Title"), "Title");
  EXPECT_EQ(file_name_from_sjis(""), "");
}

}  // namespace
