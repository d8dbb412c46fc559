// The path rules of both platforms: normalising, the base name, the category, the directory of
// 1ST.BIN and the archive, the mode argument and the output directory.
#include "commands/classic/archive_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PathCase {
  const char* typed;
  PathStyle style;
  const char* normalised;  // what the messages show; ".PAK" is appended for the archive
  const char* directory;   // where 1ST.BIN and the archive are looked for
  const char* category;    // base_name of the row, or nullptr when refused
};

void PrintTo(const PathCase& c, std::ostream* os) {
  *os << (c.style == PathStyle::Windows ? "Windows " : "Posix ") << '"' << c.typed << '"';
}

class ClassifyArchive : public testing::TestWithParam<PathCase> {};

TEST_P(ClassifyArchive, NormalisesAndFindsTheCategory) {
  const PathCase& c = GetParam();
  const ArchivePath path = classify_archive(c.typed, c.style);
  EXPECT_EQ(path.normalised, c.normalised);
  EXPECT_EQ(path.directory(), c.directory);
  // The base name is the rest of the normalised path after the directory.
  EXPECT_EQ(std::string(path.directory()) + std::string(path.base_name()), path.normalised);
  if (c.category == nullptr) {
    EXPECT_EQ(path.row, nullptr) << "refused, base name " << path.base_name();
  } else {
    ASSERT_NE(path.row, nullptr);
    EXPECT_EQ(path.row->base_name, c.category);
    EXPECT_EQ(path.base_name(), c.category);
  }
}

constexpr PathStyle W = PathStyle::Windows;
constexpr PathStyle P = PathStyle::Posix;

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, ClassifyArchive,
    testing::Values(
        PathCase{"d:\\disc\\eventcg.pak", W, "D:\\DISC\\EVENTCG", "D:\\DISC\\", "EVENTCG"},
        PathCase{"C:\\DISC\\bgcg.dat", W, "C:\\DISC\\BGCG", "C:\\DISC\\", "BGCG"},
        PathCase{"c:\\disc\\Bgcg.PAK.old", W, "C:\\DISC\\BGCG", "C:\\DISC\\", "BGCG"},
        PathCase{"C:\\DISC\\BGCG", W, "C:\\DISC\\BGCG", "C:\\DISC\\", "BGCG"},
        PathCase{"bgcg", W, "BGCG", "", "BGCG"}, PathCase{"a:bgcg.pak", W, "A:BGCG", "A:", "BGCG"},
        PathCase{"BGCG1.PAK", W, "BGCG1", "", nullptr},
        // A "." in a directory name no longer cuts the path.
        PathCase{"C:\\GAME.V2\\BGCG.PAK", W, "C:\\GAME.V2\\BGCG", "C:\\GAME.V2\\", "BGCG"},
        PathCase{".\\BGCG.PAK", W, ".\\BGCG", ".\\", "BGCG"},
        PathCase{"..\\DISC\\BGCG.PAK", W, "..\\DISC\\BGCG", "..\\DISC\\", "BGCG"},
        PathCase{"c:\\game.v2\\port.pak", W, "C:\\GAME.V2\\PORT", "C:\\GAME.V2\\", "PORT"},
        // "/" separates on Windows too.
        PathCase{"C:/DISC/BGCG.PAK", W, "C:/DISC/BGCG", "C:/DISC/", "BGCG"},
        PathCase{"c:/disc\\sub/telopcg.pak", W, "C:/DISC\\SUB/TELOPCG", "C:/DISC\\SUB/",
                 "TELOPCG"}));

INSTANTIATE_TEST_SUITE_P(
    WindowsRefusals, ClassifyArchive,
    testing::Values(
        // Empty base names: the message begins with the blank, or with the directory.
        PathCase{"", W, "", "", nullptr}, PathCase{".PAK", W, "", "", nullptr},
        PathCase{"C:\\DISC\\.bgcg", W, "C:\\DISC\\", "C:\\DISC\\", nullptr},
        PathCase{"C:\\DISC\\", W, "C:\\DISC\\", "C:\\DISC\\", nullptr},
        PathCase{"c:\\disc\\bgcg_.pak", W, "C:\\DISC\\BGCG_", "C:\\DISC\\", nullptr},
        PathCase{"c:\\disc\\bgc.pak", W, "C:\\DISC\\BGC", "C:\\DISC\\", nullptr}));

INSTANTIATE_TEST_SUITE_P(
    EveryCategory, ClassifyArchive,
    testing::Values(PathCase{"x:\\cd\\charcg.pak", W, "X:\\CD\\CHARCG", "X:\\CD\\", "CHARCG"},
                    PathCase{"x:\\cd\\port.pak", W, "X:\\CD\\PORT", "X:\\CD\\", "PORT"},
                    PathCase{"x:\\cd\\telopcg.pak", W, "X:\\CD\\TELOPCG", "X:\\CD\\", "TELOPCG"},
                    PathCase{"x:\\cd\\sscg.pak", W, "X:\\CD\\SSCG", "X:\\CD\\", "SSCG"},
                    PathCase{"cd/sscg.pak", P, "cd/SSCG", "cd/", "SSCG"},
                    PathCase{"cd/charcg.pak", P, "cd/CHARCG", "cd/", "CHARCG"}));

// Non-ASCII names on Windows arrive as UTF-8: no byte of such a character is a letter or a
// separator, even where it would be one as a byte of Shift-JIS.
INSTANTIATE_TEST_SUITE_P(
    Utf8OnWindows, ClassifyArchive,
    testing::Values(
        // データ (E3 83 87 E3 83 BC E3 82 BF), whose Shift-JIS form has the trail byte "f".
        PathCase{"c:\\\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF\\port.pak", W,
                 "C:\\\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF\\PORT",
                 "C:\\\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF\\", "PORT"},
        // ソft (E3 82 BD): in Shift-JIS ソ ends in a backslash; the letters after it are
        // upper-cased.
        PathCase{"c:\\\xE3\x82\xBD"
                 "ft\\bgcg.pak",
                 W,
                 "C:\\\xE3\x82\xBD"
                 "FT\\BGCG",
                 "C:\\\xE3\x82\xBD"
                 "FT\\",
                 "BGCG"},
        // ā\ is C4 81 5C: 0x81 would be a Shift-JIS lead byte, but the backslash after it is a
        // separator of its own.
        PathCase{"c:\\\xC4\x81\\sscg.pak", W, "C:\\\xC4\x81\\SSCG", "C:\\\xC4\x81\\", "SSCG"},
        // Δίσκος: only "a" to "z" are upper-cased, never the Greek letters.
        PathCase{"\xCE\x94\xCE\xAF\xCF\x83\xCE\xBA\xCE\xBF\xCF\x82/bgcg", W,
                 "\xCE\x94\xCE\xAF\xCF\x83\xCE\xBA\xCE\xBF\xCF\x82/BGCG",
                 "\xCE\x94\xCE\xAF\xCF\x83\xCE\xBA\xCE\xBF\xCF\x82/", "BGCG"},
        // 表 (E8 A1 A8) in the extension: the cut comes before it, the base name stays whole.
        PathCase{"bgcg.\xE8\xA1\xA8", W, "BGCG", "", "BGCG"},
        // A stray byte at the end is kept as it is.
        PathCase{"c:\\bgcg\x81", W, "C:\\BGCG\x81", "C:\\", nullptr}));

// POSIX: "/" alone separates; the directory keeps its case, the base name is upper-cased.
INSTANTIATE_TEST_SUITE_P(
    Posix, ClassifyArchive,
    testing::Values(PathCase{"disc/eventcg.pak", P, "disc/EVENTCG", "disc/", "EVENTCG"},
                    PathCase{"/media/Disc/bgcg.dat", P, "/media/Disc/BGCG", "/media/Disc/", "BGCG"},
                    PathCase{"disc/Bgcg.PAK.old", P, "disc/BGCG", "disc/", "BGCG"},
                    PathCase{"bgcg", P, "BGCG", "", "BGCG"},
                    PathCase{"/home/u/game.v2/bgcg.pak", P, "/home/u/game.v2/BGCG",
                             "/home/u/game.v2/", "BGCG"},
                    PathCase{"./bgcg.pak", P, "./BGCG", "./", "BGCG"},
                    PathCase{"../disc/Port.pak", P, "../disc/PORT", "../disc/", "PORT"},
                    PathCase{"/bgcg.pak", P, "/BGCG", "/", "BGCG"},
                    PathCase{"\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF/port.pak", P,
                             "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF/PORT",
                             "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF/", "PORT"},
                    PathCase{"disc/bgcg1.pak", P, "disc/BGCG1", "disc/", nullptr},
                    PathCase{"", P, "", "", nullptr}, PathCase{".pak", P, "", "", nullptr},
                    PathCase{"disc/.bgcg", P, "disc/", "disc/", nullptr},
                    // Backslash and colon are ordinary bytes of a POSIX name.
                    PathCase{"C:\\DISC\\bgcg.pak", P, "C:\\DISC\\BGCG", "", nullptr},
                    PathCase{"a:bgcg.pak", P, "A:BGCG", "", nullptr}));

struct ModeCase {
  const char* argument;
  bool on;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << '"' << c.argument << '"'; }

class ModeArgument : public testing::TestWithParam<ModeCase> {};

TEST_P(ModeArgument, FirstLowerXOrSecondUpperX) {
  EXPECT_EQ(mode_is_truecolour(GetParam().argument), GetParam().on) << GetParam().argument;
}

INSTANTIATE_TEST_SUITE_P(Cases, ModeArgument,
                         testing::Values(ModeCase{"x", true}, ModeCase{"xy", true},
                                         ModeCase{"-X", true}, ModeCase{"/X", true},
                                         ModeCase{"xX", true}, ModeCase{"aX", true},
                                         ModeCase{"X", false}, ModeCase{"-x", false},
                                         ModeCase{"/x", false}, ModeCase{"", false},
                                         ModeCase{"Xx", false}, ModeCase{"--X", false},
                                         ModeCase{"yyx", false}));

struct OutputDirCase {
  const char* executable;
  PathStyle style;
  const char* output_dir;
};

void PrintTo(const OutputDirCase& c, std::ostream* os) {
  *os << (c.style == PathStyle::Windows ? "Windows " : "Posix ") << '"' << c.executable << '"';
}

class OutputDir : public testing::TestWithParam<OutputDirCase> {};

TEST_P(OutputDir, IsTheExecutablesDirectoryWithItsSeparator) {
  EXPECT_EQ(output_dir_from(GetParam().executable, GetParam().style), GetParam().output_dir);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputDir,
    testing::Values(OutputDirCase{"C:\\TOOLS\\PAK2BMP.EXE", W, "C:\\TOOLS\\"},
                    OutputDirCase{"C:/tools/pak2bmp.exe", W, "C:/tools/"},
                    OutputDirCase{"C:pak2bmp.exe", W, "C:"}, OutputDirCase{"pak2bmp.exe", W, ""},
                    // ソ.exe in UTF-8.
                    OutputDirCase{"C:\\TOOLS\\\xE3\x82\xBD.exe", W, "C:\\TOOLS\\"},
                    OutputDirCase{"C:\\\xC4\x81\\pak2bmp.exe", W, "C:\\\xC4\x81\\"},
                    OutputDirCase{"/opt/pak2bmp/bin/pak2bmp", P, "/opt/pak2bmp/bin/"},
                    OutputDirCase{"/pak2bmp", P, "/"}, OutputDirCase{"pak2bmp", P, ""},
                    OutputDirCase{"", P, ""}, OutputDirCase{"C:\\TOOLS\\pak2bmp", P, ""}));

}  // namespace
