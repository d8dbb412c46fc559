// Everything the tool prints. The fixed texts live in messages.cpp, each with its exact bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/console.h"

// A message: fixed text before the subject, the subject (a path), fixed text after it.
struct MessageText {
  FixedText before;
  FixedText after;
  bool has_subject;
};

// The message of each failure the classic form reports: ArchiveRefused ("%s は変換できません。\n"),
// OutOfMemory ("メモリが足りません。\n"), IndexMissing ("1ST.BINが見つかりません。\n"),
// IndexTooShort ("1ST.BIN is too short.\n"), ArchiveUnreadable ("%s を読めません。\n"),
// BitmapNotCreated ("file create errror.[%s]\n"), TrueColourNotCreated ("file create
// error![%s]\n") and WriteFailed ("file write error.[%s]\n"); nullptr for the other codes.
[[nodiscard]] const MessageText* message_text(ErrorCode code);

// The filter of the open-file dialog: "ミルトナの画像ファイル" and "*.PAK".
extern const FixedText DIALOG_FILTER_NAME;
extern const FixedText DIALOG_FILTER_PATTERN;

// Every fixed text above and in messages.cpp, for the check that both encodings agree.
[[nodiscard]] std::span<const FixedText* const> all_fixed_texts();

// Standard error: the one-line usage, when no archive is named and no dialog can ask for one.
void print_usage();

// Standard output, in the order a run produces it.
void print_countdown(std::int32_t remaining);                        // "%3d\r", then a flush
void print_skipped(std::string_view name, std::string_view reason);  // "%s: skipped (%s)\n"
void print_failure(const Error& failure);    // one of the codes of message_text
void print_completed(std::int32_t skipped);  // "\ncompleted!\n" or "\ncompleted with %d skipped.\n"
