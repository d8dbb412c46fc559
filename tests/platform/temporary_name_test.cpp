// The names of temporary files: beside the final one, and never longer than the room given.
#include "platform/temporary_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// temporary_path_for writes into a buffer of the caller's: the folder part of the final path, then
// a name of fixed length, 26 characters. The tests therefore work out the exact size of each path
// from its folder alone. They vary the path style, the room given and the number that makes one
// name differ from another.
constexpr std::size_t NAME_SIZE = 9 + 13 + 4;  // ".pak2bmp-", the number, ".tmp"

struct FolderCase {
  const char* final_path;
  PathStyle style;
  const char* folder;
};

class TemporaryPathFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(TemporaryPathFolder, IsTheFolderOfTheFinalPath) {
  const auto [final_path, style, folder] = GetParam();
  char out[256];
  ASSERT_TRUE(temporary_path_for(final_path, style, 12345, out, sizeof out));
  const std::string path = out;
  // An ASSERT, since substr below throws if the path is shorter than the folder.
  ASSERT_EQ(path.size(), std::string(folder).size() + NAME_SIZE) << path;
  EXPECT_EQ(path.substr(0, std::string(folder).size()), folder);
  const std::string name = path.substr(std::string(folder).size());
  EXPECT_TRUE(name.starts_with(".pak2bmp-") && name.ends_with(".tmp")) << name;
  // The search starts after the 9-character prefix and must first stop at index 22, the dot of
  // ".tmp", so exactly 13 digits or small letters lie between.
  EXPECT_EQ(name.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz", 9), 9u + 13) << name;
}

// Under Posix a backslash is part of a name, so only the slash ends the folder. Under Windows both
// separators do, and so does a drive's colon: "C:SS.BMP" gives "C:", with no separator added.
INSTANTIATE_TEST_SUITE_P(
    Paths, TemporaryPathFolder,
    ::testing::Values(FolderCase{"/out/BGCG000.BMP", PathStyle::Posix, "/out/"},
                      FolderCase{"PORT00.BMP", PathStyle::Posix, ""},
                      FolderCase{"a\\b/c\\SS.BMP", PathStyle::Posix, "a\\b/"},
                      FolderCase{"C:\\GAME\\OUT\\SS.BMP", PathStyle::Windows, "C:\\GAME\\OUT\\"},
                      FolderCase{"C:SS.BMP", PathStyle::Windows, "C:"},
                      FolderCase{"D:/out\\x/SS.BMP", PathStyle::Windows, "D:/out\\x/"}),
    [](const auto& info) {
      return std::string(info.param.style == PathStyle::Posix ? "Posix" : "Windows") +
             std::to_string(info.index);
    });

TEST(TemporaryPath, FitsExactlyOrFails) {
  const std::string final_path = "/out/BGCG000.BMP";
  // "/out/" has 5 characters, so 5 + 26 + 1 = 32 bytes. The calls below pass this size and not the
  // 64 of the array.
  const std::size_t needed = 5 + NAME_SIZE + 1;  // with the terminating zero
  char out[64];
  EXPECT_TRUE(temporary_path_for(final_path, PathStyle::Posix, 1, out, needed));
  EXPECT_EQ(std::string(out).size(), needed - 1);
  out[needed - 2] = '#';
  // With 31 bytes the text itself would fit but its terminating zero would not, and that already
  // counts as failure.
  EXPECT_FALSE(temporary_path_for(final_path, PathStyle::Posix, 1, out, needed - 1));
  EXPECT_EQ(out[needed - 2], '#') << "written past the room given";
}

TEST(TemporaryPath, DifferentNumbersGiveDifferentNames) {
  std::set<std::string> names;
  char out[64];
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(
        temporary_path_for("x", PathStyle::Posix, temporary_name_random(), out, sizeof out));
    names.insert(out);
  }
  // The set drops duplicates, so a single repeated name among the 1000 makes the count fall short.
  EXPECT_EQ(names.size(), 1000u);
}

}  // namespace
