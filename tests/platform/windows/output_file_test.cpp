// Windows's own case of a name that can't be replaced: a read-only file, which CreateFile would
// refuse to open for writing as well.
#include "platform/output_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.h"

namespace {

TEST(WindowsTemporaryFile, AReadOnlyFileUnderTheFinalNameIsNotReplacedAndNothingIsLeft) {
  TempDir dir;
  dir.write("PORT00.BMP", "protected");
  const std::string final_path = dir / "PORT00.BMP";
  ASSERT_TRUE(SetFileAttributesA(final_path.c_str(), FILE_ATTRIBUTE_READONLY));

  OutputFile file;
  ASSERT_TRUE(create_temporary_file(final_path, file));
  ASSERT_TRUE(write_output_file(file, "bitmap", 6));
  const CommitResult result = commit_output_file(file, final_path);

  std::ifstream in(final_path, std::ios::binary);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
    static_cast<void>(entry);
    ++entries;
  }
  SetFileAttributesA(final_path.c_str(), FILE_ATTRIBUTE_NORMAL);  // so that it can be removed
  EXPECT_EQ(result, CommitResult::NotReplaceable);
  EXPECT_EQ(kept, "protected");
  EXPECT_EQ(entries, 1u) << "a temporary file is left";
}

}  // namespace
