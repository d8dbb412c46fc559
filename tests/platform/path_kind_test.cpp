// What stands at a path and whether it stays inside a folder: the same on every system, and the
// POSIX links and FIFOs that Windows (and Wine) don't show.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/path_style.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

// Paths are first compared as literals, then looked up among real files, folders, links and FIFOs.
// For real paths the two steps belong together: resolved_path turns both the folder and the
// candidate into their true locations, and path_is_within then compares the results. An unresolved
// path comes back as an empty string, which a caller has to check before relying on the
// comparison.
TEST(PathIsWithin, OnlyTheFolderAndWhatLiesBelowIt) {
  struct Case {
    const char* folder;
    const char* inner;
    bool within;
  };
  // path_is_within takes no style argument, so only the table of the system the test runs on can
  // be checked.
  const bool windows = NATIVE_PATH_STYLE == PathStyle::Windows;
  // A shared prefix is not enough: "pics2" starts with "pics" but lies beside it. A root already
  // ends in its separator and still holds what follows it. Letter case is ignored in the Windows
  // rows and counts in the POSIX ones, and an empty folder holds nothing.
  const std::vector<Case> cases =
      windows ? std::vector<Case>{{"C:\\pics", "C:\\pics", true},
                                  {"C:\\pics", "c:\\PICS\\BGCG\\a.png", true},
                                  {"C:\\pics", "C:\\pics2\\a.png", false},
                                  {"C:\\pics", "C:\\", false},
                                  {"C:\\", "C:\\x", true},
                                  {"\\\\server\\share", "\\\\server\\share\\x", true},
                                  {"C:\\pics", "D:\\pics\\x", false}}
              : std::vector<Case>{{"/home/u/pics", "/home/u/pics", true},
                                  {"/home/u/pics", "/home/u/pics/BGCG/a.png", true},
                                  {"/home/u/pics", "/home/u/pics2/a.png", false},
                                  {"/home/u/pics", "/home/u/PICS/a.png", false},
                                  {"/home/u/pics", "/home/u", false},
                                  {"/", "/etc/passwd", true},
                                  {"", "/x", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(path_is_within(c.folder, c.inner), c.within) << c.folder << " | " << c.inner;
  }
}

TEST(PathKind, FilesFoldersAndNothing) {
  const TempDir dir;
  dir.write("a.png", "x");
  fs::create_directory(dir.path / "folder");
  EXPECT_EQ(path_kind(dir / "a.png"), PathKind::File);
  EXPECT_EQ(path_kind(dir / "folder"), PathKind::Folder);
  EXPECT_EQ(path_kind(dir / "gone.png"), PathKind::Missing);
  // A missing parent folder also counts as Missing, not as a kind of its own.
  EXPECT_EQ(path_kind(dir / "gone/a.png"), PathKind::Missing);
  EXPECT_FALSE(is_link(dir / "a.png"));

  // The temporary folder may itself be reached through a link, so it is resolved like the paths
  // compared with it.
  const std::string inside = resolved_path(dir.path.string());
  // With an empty folder the EXPECT_FALSE at the end would pass for the wrong reason.
  ASSERT_NE(inside, "");
  EXPECT_TRUE(path_is_within(inside, resolved_path(dir / "a.png")));
  EXPECT_EQ(resolved_path(dir / "gone.png"), "");
  // ".." is resolved: the path leads out of the folder.
  EXPECT_FALSE(path_is_within(inside, resolved_path(dir / "folder/../..")));
}

#ifndef _WIN32
TEST(PathKind, LinksAndFifosOnPosix) {
  const TempDir dir;
  const TempDir elsewhere;
  dir.write("a.png", "x");
  elsewhere.write("secret.png", "x");
  // A relative target is looked up from the link's own folder, so this one leads to the a.png
  // beside it.
  fs::create_symlink("a.png", dir.path / "inside.png");
  fs::create_symlink(elsewhere / "secret.png", dir.path / "outside.png");
  fs::create_symlink(elsewhere.path, dir.path / "folder");
  fs::create_symlink("nothing.png", dir.path / "dangling.png");
  ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0600), 0);

  EXPECT_EQ(path_kind(dir / "inside.png"), PathKind::File);
  EXPECT_TRUE(is_link(dir / "inside.png"));
  // path_kind follows the link and finds no target, while is_link looks at the link itself.
  // Missing therefore doesn't mean that the name is free.
  EXPECT_EQ(path_kind(dir / "dangling.png"), PathKind::Missing);
  EXPECT_TRUE(is_link(dir / "dangling.png"));
  EXPECT_EQ(path_kind(dir / "fifo.png"), PathKind::Other);
  EXPECT_EQ(path_kind(dir / "folder"), PathKind::Folder);

  const std::string inside = resolved_path(dir.path.string());
  EXPECT_TRUE(path_is_within(inside, resolved_path(dir / "inside.png")));
  EXPECT_FALSE(path_is_within(inside, resolved_path(dir / "outside.png")));
  // Here the link is a folder in the middle of the path and the last name is an ordinary file, so
  // testing only the last name with is_link would not notice the way out.
  EXPECT_FALSE(path_is_within(inside, resolved_path(dir / "folder/secret.png")));
  EXPECT_EQ(resolved_path(dir / "dangling.png"), "");
}
#endif

}  // namespace
