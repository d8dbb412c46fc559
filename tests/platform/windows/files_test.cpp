// File names on Windows: no case lookup; Shift-JIS names in UTF-8 whatever the code page; folders
// of any name and depth.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/windows/wide.h"
#include "support/sjis_name_cases.h"

namespace {

// Checks how names are joined and decoded and how folders are made, tested and listed. Joining and
// Shift-JIS conversion are compared as text alone, while each folder test makes its own
// TempFolder, puts empty files in it with write and compares what the folder functions report.
// Paths stay UTF-8 in the tests and become UTF-16 just at the Windows calls.
TEST(WindowsFiles, TheNameIsJoinedToTheDirectoryUnchanged) {
  EXPECT_EQ(find_in_directory("D:\\DISC\\", "bgcg.pak"), "D:\\DISC\\bgcg.pak");
  EXPECT_EQ(find_in_directory("", "1ST.BIN"), "1ST.BIN");
}

class FileNameFromSjis : public testing::TestWithParam<SjisNameCase> {};

TEST_P(FileNameFromSjis, GivesTheSameUtf8AsEverySystem) {
  EXPECT_EQ(file_name_from_sjis(GetParam().sjis), GetParam().utf8) << "code page " << GetACP();
}

INSTANTIATE_TEST_SUITE_P(Cases, FileNameFromSjis, SJIS_NAME_CASES);

// A fresh folder under the system's temporary folder (UTF-8 path, ending in "\"), removed with
// everything in it.
struct TempFolder {
  std::string path;
  TempFolder() {
    wchar_t base[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, base);
    // GetTempPathW returns the length without the terminating null, and its path already ends in a
    // backslash, so the name follows directly; process id and tick count vary it from run to run.
    path = narrow(std::wstring_view(base, length)) + "pak2bmp-" +
           std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()) + "\\";
    CreateDirectoryW(widen(path).c_str(), nullptr);
  }
  ~TempFolder() {
    // With an error code, remove_all reports file system errors without throwing; an exception
    // leaving a destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(windows_path(path)), ignored);
  }
  void write(const std::string& name) const {
    const HANDLE file = CreateFileW(windows_path(path + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
};

const std::string GREEK = "\xCE\x94\xCE\xAF\xCF\x83\xCE\xBA\xCE\xBF\xCF\x82";  // Δίσκος
const std::string JAPANESE = "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF";           // データ

TEST(WindowsFolders, FoldersOfAnyNameAndDepth) {
  TempFolder temp;
  // More than 300 characters below the temporary folder, in names no ANSI code page spells.
  std::string deep = temp.path;
  while (deep.size() < 320) deep += GREEK + "-" + JAPANESE + "/";
  std::string reason;
  ASSERT_TRUE(create_directories(deep, reason)) << reason;
  EXPECT_TRUE(is_directory(deep));
  EXPECT_TRUE(create_directories(deep, reason)) << "already there: " << reason;
  // write puts temp.path in front itself, so that part is cut off here.
  temp.write(deep.substr(temp.path.size()) + JAPANESE + ".BMP");
  EXPECT_EQ(list_directory(deep), std::vector<std::string>{JAPANESE + ".BMP"});
  // Just the first level: the listing doesn't descend, and a folder's name comes without a
  // separator.
  EXPECT_EQ(list_directory(temp.path), std::vector<std::string>{GREEK + "-" + JAPANESE});
}

TEST(WindowsFolders, AFileInTheWayIsNamed) {
  TempFolder temp;
  temp.write("file");
  std::string reason;
  EXPECT_FALSE(create_directories(temp.path + "file", reason));
  EXPECT_EQ(reason, "not a folder: " + temp.path + "file");
  EXPECT_FALSE(create_directories(temp.path + "file\\below", reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_FALSE(is_directory(temp.path + "file"));
  EXPECT_FALSE(is_directory(temp.path + "missing"));
}

TEST(WindowsFolders, ListingInByteOrder) {
  TempFolder temp;
  // c_str makes all four items const char*, as the braced list needs a single type.
  for (const std::string name : {"b", "A", GREEK.c_str(), JAPANESE.c_str()}) temp.write(name);
  // The first bytes decide: 0x41, 0x62, 0xCE, 0xE3.
  EXPECT_EQ(list_directory(temp.path), (std::vector<std::string>{"A", "b", GREEK, JAPANESE}));
  // Without its trailing separator too.
  EXPECT_EQ(list_directory(temp.path.substr(0, temp.path.size() - 1)).size(), 4u);
  EXPECT_TRUE(list_directory(temp.path + "missing").empty());
}

}  // namespace
