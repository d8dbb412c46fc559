// Standard output of the Windows build on a console: the texts arrive as Unicode, whatever code
// page the console has. These tests need standard output to be a console (under Wine: a pty, as
// `script` gives), and read back what the console's screen buffer shows.
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "commands/classic/messages.h"
#include "platform/console.h"
#include "platform/text_output.h"

namespace {

class ConsoleScreen : public testing::Test {
 protected:
  void SetUp() override {
    std::fflush(stdout);
    console_ = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
    DWORD mode = 0;
    ASSERT_TRUE(GetConsoleMode(console_, &mode)) << "standard output is no console";
    // Start from a blank top of the screen, so that the rows the test reads are its own.
    CONSOLE_SCREEN_BUFFER_INFO info;
    ASSERT_TRUE(GetConsoleScreenBufferInfo(console_, &info));
    ASSERT_GE(info.dwSize.Y, 3);
    DWORD filled = 0;
    FillConsoleOutputCharacterW(console_, L' ', static_cast<DWORD>(info.dwSize.X) * 3, COORD{0, 0},
                                &filled);
    ASSERT_TRUE(SetConsoleCursorPosition(console_, COORD{0, 0}));
  }

  // The text of row `row` of the screen buffer, trailing blanks dropped.
  std::wstring row_text(SHORT row) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(console_, &info);
    std::wstring text(static_cast<std::size_t>(info.dwSize.X), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(console_, text.data(), static_cast<DWORD>(text.size()),
                                COORD{0, row}, &read);
    text.resize(read);
    text.erase(text.find_last_not_of(L' ') + 1);
    return text;
  }

  COORD cursor() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(console_, &info);
    return info.dwCursorPosition;
  }

  HANDLE console_ = INVALID_HANDLE_VALUE;
};

TEST_F(ConsoleScreen, JapaneseTextReadsCorrectlyOnAConsoleOfAnotherCodePage) {
  SetConsoleOutputCP(437);
  print_failure(Error{ErrorCode::ArchiveRefused, "C:\\GAME"});
  print_failure(Error{ErrorCode::IndexMissing, ""});
  EXPECT_EQ(row_text(0), L"C:\\GAME \u306F\u5909\u63DB\u3067\u304D\u307E\u305B\u3093\u3002");
  EXPECT_EQ(row_text(1), L"1ST.BIN\u304C\u898B\u3064\u304B\u308A\u307E\u305B\u3093\u3002");
  EXPECT_EQ(cursor().Y, 2);
  EXPECT_EQ(cursor().X, 0);
}

TEST_F(ConsoleScreen, PathsInAnyScriptReadCorrectly) {
  SetConsoleOutputCP(437);
  // D:\Δίσκος\データ, in UTF-8 as the program holds it.
  print_failure(Error{
      ErrorCode::ArchiveRefused,
      "D:"
      "\\\xCE\x94\xCE\xAF\xCF\x83\xCE\xBA\xCE\xBF\xCF\x82\\\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF"});
  EXPECT_EQ(row_text(0).substr(0, 14),
            L"D:\\\u0394\u03AF\u03C3\u03BA\u03BF\u03C2\\\u30C7\u30FC\u30BF ");
}

TEST_F(ConsoleScreen, TheCountdownRewritesItsLineAndTheCompletionLineFollowsIt) {
  print_countdown(12);
  print_countdown(3);
  EXPECT_EQ(row_text(0), L"  3");
  EXPECT_EQ(cursor().Y, 0);
  EXPECT_EQ(cursor().X, 0);
  print_completed(0);
  EXPECT_EQ(row_text(1), L"completed!");
  EXPECT_EQ(cursor().Y, 2);
}

TEST_F(ConsoleScreen, TheCommandsUtf8TextReadsCorrectlyOnAConsoleOfAnotherCodePage) {
  SetConsoleOutputCP(437);
  EXPECT_TRUE(is_terminal(TextStream::Output));
  write_text(TextStream::Output, "SSCG/\xE8\xA1\xA8\xE7\xB4\x99  640 \xC3\x97 240\n");
  write_text(TextStream::Output, "\rBGCG 1/2\rBGCG 2/2");
  EXPECT_EQ(row_text(0), L"SSCG/\u8868\u7D19  640 \u00D7 240");
  EXPECT_EQ(row_text(1), L"BGCG 2/2");
  EXPECT_EQ(cursor().Y, 1);
}

}  // namespace
