// Standard output of the Windows build sent to a file: Shift-JIS bytes in text mode.
#include "platform/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "commands/classic/messages.h"

namespace {

// Runs `print` with standard output sent to a file and returns the bytes that arrived there.
template <typename Print>
std::string stdout_bytes_of(Print print) {
  char folder[MAX_PATH];
  char name[MAX_PATH];
  EXPECT_NE(GetTempPathA(MAX_PATH, folder), 0u);
  EXPECT_NE(GetTempFileNameA(folder, "out", 0, name), 0u);

  std::fflush(stdout);
  const int saved = _dup(_fileno(stdout));
  const int file = _open(name, _O_WRONLY | _O_TRUNC | _O_TEXT);
  EXPECT_GE(file, 0);
  _dup2(file, _fileno(stdout));
  _close(file);
  print();
  std::fflush(stdout);
  _dup2(saved, _fileno(stdout));
  _close(saved);

  std::ifstream in(name, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  in.close();
  DeleteFileA(name);
  return bytes;
}

TEST(ConsoleToFile, FixedTextsAndPathsAreShiftJis) {
  // D:\表\PORT.PAK arrives in UTF-8 and leaves in Shift-JIS, where the trail byte of 表 is a
  // backslash (0x95 0x5C): the bytes a Japanese system has always printed.
  const std::string got = stdout_bytes_of([] {
    print_failure(Error{ErrorCode::ArchiveUnreadable, "D:\\\xE8\xA1\xA8\\PORT.PAK"});
  });
  EXPECT_EQ(got,
            "D:\\\x95\x5C\\PORT.PAK \x82\xF0\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81"
            "B\r\n");
}

TEST(ConsoleToFile, APathCharacterWithoutAShiftJisFormIsAQuestionMark) {
  // Δίσκος\ā\é: Δ σ κ ο are in Shift-JIS; ί ς ā é are not, and none of them may turn into a
  // look-alike letter.
  const std::string got = stdout_bytes_of([] {
    print_failure(Error{ErrorCode::ArchiveRefused,
                        "\xCE\x94\xCE\xAF\xCF\x83\xCE\xBA\xCE\xBF\xCF\x82\\\xC4\x81\\\xC3\xA9"});
  });
  EXPECT_EQ(got.substr(0, 15), "\x83\xA2?\x83\xD0\x83\xC8\x83\xCD?\\?\\? ");
}

TEST(ConsoleToFile, LineFeedsGetCarriageReturnsButTheCountdownKeepsItsOwn) {
  const std::string got = stdout_bytes_of([] {
    print_countdown(12);
    print_countdown(3);
    print_skipped("CHAR01F", "bad");
    print_completed(1);
  });
  EXPECT_EQ(got, " 12\r  3\rCHAR01F: skipped (bad)\r\n\r\ncompleted with 1 skipped.\r\n");
}

}  // namespace
