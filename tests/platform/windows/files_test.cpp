// File names on Windows are used as they are: no case lookup, no conversion.
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"

namespace {

TEST(WindowsFiles, TheNameIsJoinedToTheDirectoryUnchanged) {
  EXPECT_EQ(find_in_directory("D:\\DISC\\", "bgcg.pak"), "D:\\DISC\\bgcg.pak");
  EXPECT_EQ(find_in_directory("", "1ST.BIN"), "1ST.BIN");
}

TEST(WindowsFiles, ShiftJisNamesKeepTheirBytes) {
  // 表示.BMP: the trail byte of 表 is a backslash, which must survive.
  const std::string name = "\x95\x5C\x8E\xA6.BMP";
  EXPECT_EQ(file_name_from_sjis(name), name);
}

}  // namespace
