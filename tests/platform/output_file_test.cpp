// Outputs written under a temporary name and renamed over their own: the same on every system.
#include "platform/output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Each test works on real files in its own TempDir. create_temporary_file fills an OutputFile, the
// write helper adds bytes, and then commit_output_file or discard_output_file ends it. The outcome
// is judged from outside: entries lists the whole folder, so a leftover temporary file fails the
// comparison, and contents reads back what stands under the final name. A commit must name the
// same final path the temporary file was created for, since that choice fixed the folder it lies
// in.
std::vector<std::string> entries(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator promises no order, so the tests could not compare against fixed lists
  // without this sort.
  std::sort(names.begin(), names.end());
  return names;
}

std::string contents(const std::string& path) {
  // Binary mode keeps line ends as they are on Windows. A file that can't be opened reads as an
  // empty string, not as an error.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The OutputFile is passed by value and the caller commits its own copy afterwards, so a write
// must not depend on state kept only in the struct. A failed ASSERT leaves this helper only; the
// calling test runs on.
void write(OutputFile file, const std::string& text) {
  ASSERT_TRUE(write_output_file(file, text.data(), text.size()));
}

TEST(TemporaryFile, IsANewHiddenFileBesideTheFinalNameUntilCommitted) {
  TempDir dir;
  const std::string final_path = dir / "PORT00.BMP";
  OutputFile file;
  ASSERT_TRUE(create_temporary_file(final_path, file));
  const std::vector<std::string> during = entries(dir);
  // An ASSERT, because during[0] below is undefined on an empty list.
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(during[0].front(), '.');
  EXPECT_TRUE(during[0].ends_with(".tmp")) << during[0];
  write(file, "bitmap");
  // The bytes are already written here, yet nothing shows under the final name before the commit.
  EXPECT_FALSE(fs::exists(final_path));

  EXPECT_EQ(commit_output_file(file, final_path), CommitResult::Committed);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"PORT00.BMP"});
  EXPECT_EQ(contents(final_path), "bitmap");
}

TEST(TemporaryFile, TwoForTheSameNameAreTwoFilesAndTheLastCommitStands) {
  TempDir dir;
  const std::string final_path = dir / "BGCG001.BMP";
  OutputFile first;
  OutputFile second;
  ASSERT_TRUE(create_temporary_file(final_path, first));
  // Created while the first is still open, so the temporary name can't be derived from the final
  // path alone.
  ASSERT_TRUE(create_temporary_file(final_path, second));
  EXPECT_EQ(entries(dir).size(), 2u);
  write(first, "palette bitmap");
  write(second, "true-colour");

  EXPECT_EQ(commit_output_file(first, final_path), CommitResult::Committed);
  EXPECT_EQ(contents(final_path), "palette bitmap");
  // The second text has 11 bytes and the first 14, so a commit that wrote over the old bytes
  // without replacing the file would leave a tail.
  EXPECT_EQ(commit_output_file(second, final_path), CommitResult::Committed);
  EXPECT_EQ(contents(final_path), "true-colour");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"BGCG001.BMP"});
}

TEST(TemporaryFile, CommitReplacesAnExistingFile) {
  TempDir dir;
  // 26 bytes, against 3 in the new file: any rest of the old content would show in the comparison.
  dir.write("EVENT000.BMP", "an older and longer bitmap");
  const std::string final_path = dir / "EVENT000.BMP";
  OutputFile file;
  ASSERT_TRUE(create_temporary_file(final_path, file));
  write(file, "new");
  EXPECT_EQ(commit_output_file(file, final_path), CommitResult::Committed);
  EXPECT_EQ(contents(final_path), "new");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"EVENT000.BMP"});
}

TEST(TemporaryFile, AFolderUnderTheFinalNameIsNotReplacedAndNothingIsLeft) {
  TempDir dir;
  const std::string final_path = dir / "TELOP000.BMP";
  fs::create_directory(final_path);
  OutputFile file;
  // The folder under the final name doesn't stop the creation; only the commit reports it.
  ASSERT_TRUE(create_temporary_file(final_path, file));
  write(file, "bitmap");
  // A refused commit also removes the temporary file, so the caller has no discard to do after it.
  EXPECT_EQ(commit_output_file(file, final_path), CommitResult::NotReplaceable);
  EXPECT_TRUE(fs::is_directory(final_path));
  EXPECT_EQ(entries(dir), std::vector<std::string>{"TELOP000.BMP"});
}

TEST(TemporaryFile, DiscardRemovesItAndLeavesTheFinalName) {
  TempDir dir;
  dir.write("CHAR000.BMP", "kept");
  const std::string final_path = dir / "CHAR000.BMP";
  OutputFile file;
  ASSERT_TRUE(create_temporary_file(final_path, file));
  write(file, "half a bitmap");
  discard_output_file(file);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"CHAR000.BMP"});
  EXPECT_EQ(contents(final_path), "kept");
}

TEST(TemporaryFile, CreateInAMissingFolderFailsAndLeavesNothing) {
  TempDir dir;
  OutputFile file;
  EXPECT_FALSE(create_temporary_file(dir / "missing/PORT00.BMP", file));
  EXPECT_TRUE(entries(dir).empty());
}

// Every way a temporary file ends gives its name's slot back: far more files than there are
// slots, one after the other, all succeed.
TEST(TemporaryFile, FilesOneAfterAnotherNeverRunOutOfNames) {
  TempDir dir;
  const std::string final_path = dir / "SS01.BMP";
  const std::string folder_path = dir / "folder.BMP";
  fs::create_directory(folder_path);
  // Each round ends three files in three ways: committed, refused and discarded. That makes 300 in
  // all, with never more than one open, so a slot lost by just one of these ways adds up to 100
  // losses.
  for (int i = 0; i < 100; ++i) {
    OutputFile committed;
    ASSERT_TRUE(create_temporary_file(final_path, committed)) << i;
    ASSERT_EQ(commit_output_file(committed, final_path), CommitResult::Committed);
    OutputFile refused;
    ASSERT_TRUE(create_temporary_file(folder_path, refused)) << i;
    ASSERT_EQ(commit_output_file(refused, folder_path), CommitResult::NotReplaceable);
    OutputFile discarded;
    ASSERT_TRUE(create_temporary_file(final_path, discarded)) << i;
    discard_output_file(discarded);
  }
  // Upper case sorts before lower case in byte order. The extra parentheses keep the macro from
  // splitting the list at its comma.
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"SS01.BMP", "folder.BMP"}));
}

// A whole file patched in place, as pack patches a copied archive: the bytes at their offsets
// change, the others and the size stay.
TEST(TemporaryFile, APatchOverwritesOnlyItsBytes) {
  TempDir dir;
  const std::string final_path = dir / "BGCG.PAK";
  OutputFile file;
  ASSERT_TRUE(create_temporary_file(final_path, file));
  write(file, "0123456789abcdef");
  // Offset 4 with 3 bytes replaces "456" by "XYZ". The next two patches hit the first byte and the
  // last one, offset 15 of 16, so both ends of the file are covered without growing it.
  ASSERT_TRUE(write_output_file_at(file, 4, "XYZ", 3));
  ASSERT_TRUE(write_output_file_at(file, 0, "<", 1));
  ASSERT_TRUE(write_output_file_at(file, 15, ">", 1));
  ASSERT_EQ(commit_output_file(file, final_path), CommitResult::Committed);
  EXPECT_EQ(contents(final_path), "<123XYZ789abcde>");
}

}  // namespace
