// Copying a cue sheet for a new data file: only the data file's name changes, whatever the
// sheet's line ends, letter case, quoting or other FILE lines.
#include "disc/cue_rewrite.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* name;
  const char* sheet;
  const char* old_name;
  const char* new_name;
  const char* expected;  // nullptr: no FILE line names old_name
};

const Case CASES[] = {
    {"QuotedStaysQuoted", "FILE \"a b.bin\" BINARY\n  TRACK 01 MODE1/2352\n", "a b.bin", "new.bin",
     "FILE \"new.bin\" BINARY\n  TRACK 01 MODE1/2352\n"},
    {"BareStaysBare", "FILE a.bin BINARY\n", "a.bin", "new.bin", "FILE new.bin BINARY\n"},
    {"BareGetsQuotesForASpace", "FILE a.bin BINARY\n", "a.bin", "new disc.bin",
     "FILE \"new disc.bin\" BINARY\n"},
    {"LineEndsAndCaseKept", "REM x\r\n  file\ta.bin\tBINARY\r\nTRACK 01 MODE2/2352\r\n", "a.bin",
     "b.bin", "REM x\r\n  file\tb.bin\tBINARY\r\nTRACK 01 MODE2/2352\r\n"},
    {"BareNameAtTheEndOfACrLfLine", "FILE a.bin\r\n", "a.bin", "b.bin", "FILE b.bin\r\n"},
    {"ByteOrderMarkKept",
     "\xEF\xBB\xBF"
     "FILE \"a.bin\" BINARY\n",
     "a.bin", "b.bin",
     "\xEF\xBB\xBF"
     "FILE \"b.bin\" BINARY\n"},
    // An audio file before the data file, and a name that only contains the old one.
    {"OnlyTheDataFilesLine",
     "FILE \"intro.wav\" WAVE\n TRACK 01 AUDIO\nFILE \"xa.bin\" BINARY\nFILE \"a.bin\" BINARY\n",
     "a.bin", "b.bin",
     "FILE \"intro.wav\" WAVE\n TRACK 01 AUDIO\nFILE \"xa.bin\" BINARY\nFILE \"b.bin\" BINARY\n"},
    {"NoSuchFile", "FILE \"a.bin\" BINARY\nREM FILE b.bin\n", "b.bin", "c.bin", nullptr},
    {"FileWithoutName", "FILE\nFILENAME a.bin\n", "a.bin", "c.bin", nullptr},
};

class CueRewrite : public ::testing::TestWithParam<Case> {};

TEST_P(CueRewrite, OnlyTheDataFilesNameChanges) {
  const Case& c = GetParam();
  std::string result;
  const bool renamed = rename_cue_data_file(c.sheet, c.old_name, c.new_name, result);
  EXPECT_EQ(renamed, c.expected != nullptr);
  if (renamed) {
    EXPECT_EQ(result, c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Sheets, CueRewrite, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The other FILE lines take the names given for them; an unchanged name leaves its line as it
// was, a new one with a space gets quotes.
TEST(CueRewrite, OtherFilesTakeTheirNewNames) {
  const std::string sheet =
      "FILE \"a.bin\" BINARY\r\n TRACK 01 MODE1/2352\r\nFILE audio.bin BINARY\r\n"
      "FILE \"same.bin\" BINARY\r\nfile x.wav WAVE\r\n";
  std::string result;
  ASSERT_TRUE(rewrite_cue_file_names(
      sheet, "a.bin", "b.bin",
      [](std::string_view name) {
        if (name == "audio.bin") return std::string("../old/audio.bin");
        if (name == "x.wav") return std::string("../my old/x.wav");
        return std::string(name);
      },
      result));
  EXPECT_EQ(result,
            "FILE \"b.bin\" BINARY\r\n TRACK 01 MODE1/2352\r\nFILE ../old/audio.bin BINARY\r\n"
            "FILE \"same.bin\" BINARY\r\nfile \"../my old/x.wav\" WAVE\r\n");
}

}  // namespace
