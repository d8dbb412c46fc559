// A set of files taking their names as one, with the system's calls failing at each rename in
// turn: the folder then holds the earlier set whole, and nothing else.
#include "platform/file_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Every entry of the folder: a file's bytes, or "<folder>".
std::map<std::string, std::string> contents(const TempDir& dir) {
  // Looks only at the folder's own entries, not inside subfolders. A temporary file left behind
  // shows up as an extra key, so comparing two of these maps also catches leftovers.
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::directory_iterator(dir.path)) {
    std::ifstream in(entry.path(), std::ios::binary);
    found[entry.path().filename().string()] =
        entry.is_directory()
            ? "<folder>"
            : std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return found;
}

// The calls of the system, except that the rename numbered `failing` (from 0) fails.
int renames = 0;
// With -1 no rename fails, since the count starts at 0 and only goes up.
int failing = -1;
// Kept at file scope because failing_calls returns a reference to it; the next call there
// overwrites it.
FileSetCalls calls;

// Both kinds of rename share one count, so a number names a step of the whole commit, whichever
// call makes it. The count moves on even when the rename fails: with `failing` 2 the third call
// fails and the fourth goes through, which lets the renames that put files back succeed.
bool counted(bool (*rename)(const char*, const char*), const char* from, const char* to) {
  if (renames++ == failing) return false;
  return rename(from, to);
}
bool rename_new(const char* from, const char* to) {
  return counted(system_file_set_calls().rename_new, from, to);
}
bool rename_over(const char* from, const char* to) {
  return counted(system_file_set_calls().rename_over, from, to);
}

// Starts the count afresh, so call it once for each commit; `renames` then tells how many renames
// that commit tried.
const FileSetCalls& failing_calls(int at) {
  renames = 0;
  failing = at;
  calls = system_file_set_calls();
  calls.rename_new = rename_new;
  calls.rename_over = rename_over;
  return calls;
}

// New files for `names` (each holding "new <name>"), written and not yet committed.
std::vector<OutputFile> new_files(const TempDir& dir, const std::vector<std::string>& names) {
  std::vector<OutputFile> files(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(create_temporary_file(dir / names[i], files[i]));
    const std::string text = "new " + names[i];
    EXPECT_TRUE(write_output_file(files[i], text.data(), text.size()));
  }
  return files;
}

// The set points into `files`, so that vector must outlive the set and must not be resized while
// the set is in use.
std::vector<SetFile> set_of(const TempDir& dir, const std::vector<std::string>& names,
                            std::vector<OutputFile>& files) {
  std::vector<SetFile> set;
  for (std::size_t i = 0; i < names.size(); ++i) set.push_back({&files[i], dir / names[i]});
  return set;
}

// An earlier set of three of the four names; the fourth is new.
const std::vector<std::string> NAMES = {"1ST.BIN", "BGCG.PAK", "NEW.PAK", "SSCG.PAK"};

void write_earlier_set(const TempDir& dir) {
  dir.write("1ST.BIN", "old 1ST.BIN");
  dir.write("BGCG.PAK", "old BGCG.PAK");
  dir.write("SSCG.PAK", "old SSCG.PAK");
  // Belongs to no set; it must come through every commit untouched.
  dir.write("notes.txt", "mine");
}

TEST(FileSet, AFailureAtAnyRenamePutsTheEarlierSetBack) {
  // Three files moved aside and put back, one new: 3 + 4 renames on the way in.
  for (int at = 0; at < 7; ++at) {
    TempDir dir;
    write_earlier_set(dir);
    // Taken before the new files are created, so the comparison below also demands that their
    // temporary files are gone.
    const auto before = contents(dir);
    std::vector<OutputFile> files = new_files(dir, NAMES);
    // Outside the range of NAMES, so the check below shows that a failure really sets it to an
    // index.
    std::size_t failed = 99;
    std::string reason;
    EXPECT_EQ(commit_file_set_with(failing_calls(at), set_of(dir, NAMES, files), failed, reason),
              CommitResult::Failed)
        << at;
    EXPECT_EQ(contents(dir), before) << "failing at rename " << at;
    EXPECT_LT(failed, NAMES.size());
  }
}

TEST(FileSet, WithoutAFailureTheNewSetIsInAndTheOldOneGone) {
  TempDir dir;
  write_earlier_set(dir);
  std::vector<OutputFile> files = new_files(dir, NAMES);
  std::size_t failed = 0;
  std::string reason;
  ASSERT_EQ(commit_file_set_with(failing_calls(-1), set_of(dir, NAMES, files), failed, reason),
            CommitResult::Committed);
  // Three earlier files moved aside and four new ones moved in.
  EXPECT_EQ(renames, 7);
  const std::map<std::string, std::string> expected = {{"1ST.BIN", "new 1ST.BIN"},
                                                       {"BGCG.PAK", "new BGCG.PAK"},
                                                       {"NEW.PAK", "new NEW.PAK"},
                                                       {"SSCG.PAK", "new SSCG.PAK"},
                                                       {"notes.txt", "mine"}};
  EXPECT_EQ(contents(dir), expected);
}

TEST(FileSet, ATargetThatCannotBeReplacedStopsItBeforeAnyRename) {
  TempDir dir;
  write_earlier_set(dir);
  // A folder stands where the third file should go.
  fs::create_directory(dir.path / "NEW.PAK");
  const auto before = contents(dir);
  std::vector<OutputFile> files = new_files(dir, NAMES);
  std::size_t failed = 0;
  std::string reason;
  EXPECT_EQ(commit_file_set_with(failing_calls(-1), set_of(dir, NAMES, files), failed, reason),
            CommitResult::NotReplaceable);
  EXPECT_EQ(renames, 0);
  // The index of NEW.PAK in NAMES.
  EXPECT_EQ(failed, 2u);
  EXPECT_EQ(contents(dir), before);
}

TEST(FileSet, FoldersMadeForTheOutputGoAgainWhenEmpty) {
  TempDir dir;
  // None of the three levels exists yet, so all three have to be made, and all three removed
  // again.
  const std::string deep = dir / "np/a/b";
  std::string reason;
  ASSERT_TRUE(make_output_folders(deep, reason)) << reason;
  ASSERT_TRUE(is_directory(deep));
  remove_made_folders();
  EXPECT_TRUE(contents(dir).empty());

  // This time np is there beforehand, so only a and b are made for the output.
  fs::create_directory(dir.path / "np");
  ASSERT_TRUE(make_output_folders(deep, reason)) << reason;
  // Keeps a from being empty, while b below it still is and can go.
  dir.write("np/a/keep", "mine");
  remove_made_folders();
  EXPECT_TRUE(fs::exists(dir.path / "np/a/keep")) << "a folder with something in it stays";
  EXPECT_FALSE(fs::exists(dir.path / "np/a/b"));

  ASSERT_TRUE(make_output_folders(dir / "kept/x", reason)) << reason;
  // After this the removal has to leave even empty folders alone.
  keep_made_folders();
  remove_made_folders();
  EXPECT_TRUE(is_directory(dir / "kept/x"));
}

}  // namespace
