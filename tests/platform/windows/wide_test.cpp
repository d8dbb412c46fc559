// UTF-8 inside, UTF-16 at the system: the conversions and the form of paths for the wide calls.
#include "platform/windows/wide.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// Checks the conversions between UTF-8 and UTF-16 and the form of paths built on them, mostly
// through tables of cases. Each TextCase runs through widen and narrow, so one row pins both
// directions; each PathCase goes one way through windows_path, since different spellings can give
// the same result. Broken text and a long relative path have tests of their own: the first does
// not convert back to itself, and the second depends on the current directory.
struct TextCase {
  const char* label;
  std::string utf8;
  std::wstring wide;
};

class WideText : public testing::TestWithParam<TextCase> {};

TEST_P(WideText, ConvertsBothWays) {
  EXPECT_EQ(widen(GetParam().utf8), GetParam().wide);
  EXPECT_EQ(narrow(GetParam().wide), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WideText,
    testing::Values(TextCase{"empty", "", L""},
                    TextCase{"ascii", "C:\\DISC\\BGCG", L"C:\\DISC\\BGCG"},
                    TextCase{"greek", "\xCE\x94\xCE\xAF\xCF\x83\xCE\xBA\xCE\xBF\xCF\x82",
                             L"\x0394\x03AF\x03C3\x03BA\x03BF\x03C2"},
                    TextCase{"japanese", "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF",
                             L"\x30C7\x30FC\x30BF"},
                    // Outside the basic plane: a surrogate pair in UTF-16.
                    TextCase{"surrogate pair", "\xF0\x9F\x93\x80", L"\xD83D\xDCC0"}),
    [](const auto& info) {
      // Test names may hold letters, digits and underscores but no spaces, so "surrogate pair"
      // becomes surrogate_pair.
      std::string name = info.param.label;
      for (char& c : name) c = c == ' ' ? '_' : c;
      return name;
    });

TEST(WideText, BrokenTextBecomesReplacementCharacters) {
  // 0xFF occurs nowhere in valid UTF-8. The literals are split because b is a hex digit and would
  // otherwise join the escape before it.
  EXPECT_EQ(widen("a\xFF"
                  "b"),
            L"a\xFFFD"
            L"b");
  // A high surrogate without its low half; EF BF BD is U+FFFD in UTF-8.
  EXPECT_EQ(narrow(L"a\xD800"), "a\xEF\xBF\xBD");
}

// A component of 50 characters, so that a few make a path too long for the plain form.
const std::string PART(50, 'p');
const std::wstring WIDE_PART(50, L'p');

struct PathCase {
  const char* label;
  std::string utf8;
  std::wstring wide;
};

class WindowsPath : public testing::TestWithParam<PathCase> {};

// In the long case, five parts of 50 with four separators make 254 characters, and the drive
// brings them to 257: under MAX_PATH (260), yet the prefix is expected. After the prefix Windows
// takes a path literally, so "/", "." and "x/.." have to be resolved first. A network path has its
// two leading backslashes replaced by the UNC form of the prefix, and a path that has the prefix
// doesn't get a second one.
TEST_P(WindowsPath, HasTheFormTheWideCallsNeed) {
  EXPECT_EQ(windows_path(GetParam().utf8), GetParam().wide);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsPath,
    testing::Values(
        // Short paths go through as they are, relative or absolute, "/" and all.
        PathCase{"short", "C:/disc/..\\BGCG.PAK", L"C:/disc/..\\BGCG.PAK"},
        PathCase{"relative", "disc\\SSCG.PAK", L"disc\\SSCG.PAK"},
        PathCase{"device", "NUL", L"NUL"},
        PathCase{"japanese", "C:\\\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF\\x",
                 L"C:\\\x30C7\x30FC\x30BF\\x"},
        // Long ones get the prefix, their separators and dot components made plain.
        PathCase{"long", "C:\\" + PART + "\\" + PART + "\\" + PART + "\\" + PART + "\\" + PART,
                 L"\\\\?\\C:\\" + WIDE_PART + L"\\" + WIDE_PART + L"\\" + WIDE_PART + L"\\" +
                     WIDE_PART + L"\\" + WIDE_PART},
        PathCase{"long with slashes and dots",
                 "C:/" + PART + "/./" + PART + "/x/../" + PART + "/" + PART + "/" + PART,
                 L"\\\\?\\C:\\" + WIDE_PART + L"\\" + WIDE_PART + L"\\" + WIDE_PART + L"\\" +
                     WIDE_PART + L"\\" + WIDE_PART},
        PathCase{
            "long network path",
            "\\\\server\\share\\" + PART + "\\" + PART + "\\" + PART + "\\" + PART + "\\" + PART,
            L"\\\\?\\UNC\\server\\share\\" + WIDE_PART + L"\\" + WIDE_PART + L"\\" + WIDE_PART +
                L"\\" + WIDE_PART + L"\\" + WIDE_PART},
        PathCase{"long with the prefix already",
                 "\\\\?\\C:\\" + PART + "\\" + PART + "\\" + PART + "\\" + PART + "\\" + PART,
                 L"\\\\?\\C:\\" + WIDE_PART + L"\\" + WIDE_PART + L"\\" + WIDE_PART + L"\\" +
                     WIDE_PART + L"\\" + WIDE_PART}),
    [](const auto& info) {
      std::string name = info.param.label;
      for (char& c : name) c = c == ' ' ? '_' : c;
      return name;
    });

TEST(WindowsPath, ALongRelativePathIsMadeAbsolute) {
  wchar_t current[MAX_PATH];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
  ASSERT_GT(length, 0u);
  std::wstring expected = L"\\\\?\\" + std::wstring(current, length);
  // A drive root already ends in a backslash; other folders don't.
  if (expected.back() != L'\\') expected.push_back(L'\\');
  const std::string relative = PART + "\\" + PART + "\\" + PART + "\\" + PART + "\\" + PART;
  expected += widen(relative);
  EXPECT_EQ(windows_path(relative), expected);
}

}  // namespace
