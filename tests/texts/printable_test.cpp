// Outside text in a message: control codes escaped, every character of a name kept.
#include "texts/printable.h"

#include <gtest/gtest.h>

#include <string>

#include "texts/command_texts.h"

namespace {

// Checks printable() against a table of raw and expected strings, then checks that the message
// builders in command_texts apply the same escaping to the names and reasons passed to them. Both
// tests compare exact bytes, so any change of wording or escape format shows up here.
struct Case {
  const char* name;
  std::string text;
  std::string shown;
};

// Literals are split after \x9b because a hex escape takes every hex digit that follows, so "31m"
// would be drawn into it. The nul case passes its length, 4, or the string would end at "a".
const Case CASES[] = {
    {"plain", "BGCG/BGCG000", "BGCG/BGCG000"},
    {"a title sequence", "TELOP\x1b]0;pwned\x07\x1b[2J", "TELOP\\x1b]0;pwned\\x07\\x1b[2J"},
    {"line ends and tabs", "a\nb\rc\td", "a\\x0ab\\x0dc\\x09d"},
    {"nul and delete", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
    {"C1 controls",
     "\xc2\x9b"
     "31m\xc2\x80\xc2\x9f",
     "\\u009b31m\\u0080\\u009f"},
    {"characters beyond them", "\xc2\xa0\xc3\x97 \xe8\xa1\xa8\xe7\xb4\x99 \xf0\x9f\x98\x80",
     "\xc2\xa0\xc3\x97 \xe8\xa1\xa8\xe7\xb4\x99 \xf0\x9f\x98\x80"},
    {"a lone 8-bit CSI",
     "a\x9b"
     "2J",
     "a\\x9b2J"},
    {"bytes of no character", "\xff\xfe\xc0\xaf", "\\xff\\xfe\\xc0\\xaf"},
    {"a character cut short", "\xe8\xa1", "\\xe8\\xa1"},
    {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
    {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    {"backslashes as they are", "C:\\disc\\x1b", "C:\\disc\\x1b"},
};

TEST(Printable, EscapesControlCodesAndKeepsEverythingElse) {
  for (const Case& c : CASES) {
    EXPECT_EQ(printable(c.text), c.shown) << c.name;
    // Backslashes pass through unescaped, so text already escaped must come back unchanged.
    EXPECT_EQ(printable(c.shown), c.shown) << c.name << ": escaped twice";
  }
}

// The messages escape what they are given, and only that: their own line ends stay.
TEST(Printable, TheMessagesShowTheirSubjectsEscaped) {
  EXPECT_EQ(skipped_line("SSCG/T\x1b[2J", "bad\x07"), "SSCG/T\\x1b[2J: skipped (bad\\x07)\n");
  EXPECT_EQ(cannot_read("a\nb", "why\r"), "pak2bmp: cannot read 'a\\x0ab': why\\x0d\n");
  EXPECT_EQ(pack_unknown_file("x\x1b", "B/\x07", true),
            "pak2bmp: 'x\\x1b' is no picture's file (the nearest name is B/\\x07); ignored\n");
  EXPECT_EQ(usage_error("", "bad \x1b"),
            "pak2bmp: bad \\x1b\nRun 'pak2bmp help' to see how to use it.\n");
  // Seven characters cover the raw carriage return, "T", the four of \x1b and a space; the
  // progress figures after them are not compared.
  EXPECT_EQ(progress_line("T\x1b", 1, 2, 0.5).substr(0, 7), "\rT\\x1b ");
}

}  // namespace
