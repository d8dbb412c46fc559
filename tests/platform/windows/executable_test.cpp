// The module file name is the full path of the running program.
#include "platform/executable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

namespace {

// Checks that executable_path returns an absolute path that starts with a drive letter, ends in
// this test program's own file name in either case, and can be opened for reading.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(ExecutablePath, IsTheFullPathOfThisTestProgram) {
  const std::string path = executable_path();
  ASSERT_GE(path.size(), 3u);
  EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
              path[2] == '\\')
      << path;
  const std::string tail = "\\PLATFORM_WINDOWS_TESTS.EXE";
  // Keeps the subtraction below from wrapping round below zero.
  ASSERT_GT(path.size(), tail.size());
  EXPECT_EQ(upper(path.substr(path.size() - tail.size())), tail) << path;
  std::FILE* self = std::fopen(path.c_str(), "rb");
  EXPECT_NE(self, nullptr) << path;
  if (self) std::fclose(self);
}

}  // namespace
