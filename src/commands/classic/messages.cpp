/*
 * Holds the fixed texts of the classic run and prints them to the console. Each text is kept in
 * two encodings, Shift_JIS first and UTF-8 second, and console_write_text takes the pair, while
 * names, reasons and numbers go out through console_write_bytes. A failure travels as an error
 * code: message_text finds its row in the table, and print_failure writes the row's texts around
 * the subject. The printers keep no state of their own, so the output follows the order of the
 * calls.
 */
#include "commands/classic/messages.h"

#include <cstdio>
#include <string>

namespace {

constexpr FixedText EMPTY{"", ""};

// " は変換できません。\n"
constexpr FixedText REFUSED_AFTER{
    " \x82\xCD\x95\xCF\x8A\xB7\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n",
    " \xE3\x81\xAF\xE5\xA4\x89\xE6\x8F\x9B\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x9B\xE3"
    "\x82\x93\xE3\x80\x82\n"};

// "メモリが足りません。\n"
constexpr FixedText OUT_OF_MEMORY{
    "\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n",
    "\xE3\x83\xA1\xE3\x83\xA2\xE3\x83\xAA\xE3\x81\x8C\xE8\xB6\xB3\xE3\x82\x8A\xE3\x81\xBE\xE3"
    "\x81\x9B\xE3\x82\x93\xE3\x80\x82\n"};

// "1ST.BINが見つかりません。\n"
constexpr FixedText INDEX_MISSING{
    "1ST.BIN\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n",
    "1ST.BIN\xE3\x81\x8C\xE8\xA6\x8B\xE3\x81\xA4\xE3\x81\x8B\xE3\x82\x8A\xE3\x81\xBE\xE3\x81"
    "\x9B\xE3\x82\x93\xE3\x80\x82\n"};

// "1ST.BIN is too short.\n"
constexpr FixedText INDEX_TOO_SHORT{"1ST.BIN is too short.\n", "1ST.BIN is too short.\n"};

// " を読めません。\n"
constexpr FixedText ARCHIVE_UNREADABLE_AFTER{
    " \x82\xF0\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n",
    " \xE3\x82\x92\xE8\xAA\xAD\xE3\x82\x81\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\xE3\x80\x82\n"};

// "file create errror.[" (three r's, as the tool has always said it)
constexpr FixedText PALETTE_CREATE_BEFORE{"file create errror.[", "file create errror.["};
// "file create error!["
constexpr FixedText TRUECOLOUR_CREATE_BEFORE{"file create error![", "file create error!["};
// "file write error.["
constexpr FixedText WRITE_FAILED_BEFORE{"file write error.[", "file write error.["};
// "]\n"
constexpr FixedText BRACKET_AFTER{"]\n", "]\n"};

// ": skipped (" and ")\n"
constexpr FixedText SKIPPED_MIDDLE{": skipped (", ": skipped ("};
constexpr FixedText SKIPPED_AFTER{")\n", ")\n"};

// "\ncompleted!\n"
constexpr FixedText COMPLETED{"\ncompleted!\n", "\ncompleted!\n"};
// "\ncompleted with " and " skipped.\n"
constexpr FixedText COMPLETED_WITH{"\ncompleted with ", "\ncompleted with "};
constexpr FixedText SKIPPED_TOTAL_AFTER{" skipped.\n", " skipped.\n"};

// "usage: pak2bmp ARCHIVE.PAK [x]  (BGCG EVENTCG CHARCG PORT TELOPCG SSCG; x: half-width true
// colour)\n", on standard error when no archive is named and no dialog can ask for one
constexpr FixedText USAGE{
    "usage: pak2bmp ARCHIVE.PAK [x]  (BGCG EVENTCG CHARCG PORT TELOPCG SSCG; x: half-width true "
    "colour)\n",
    "usage: pak2bmp ARCHIVE.PAK [x]  (BGCG EVENTCG CHARCG PORT TELOPCG SSCG; x: half-width true "
    "colour)\n"};

struct CodedMessage {
  ErrorCode code;
  MessageText text;
};

// The flag in each row says whether the failure's subject is printed between the two texts:
// WriteFailed with the subject "A.BMP" gives "file write error.[A.BMP]". A code without a row
// prints nothing at all.
constexpr CodedMessage MESSAGES[] = {
    {ErrorCode::ArchiveRefused, {EMPTY, REFUSED_AFTER, true}},
    {ErrorCode::OutOfMemory, {OUT_OF_MEMORY, EMPTY, false}},
    {ErrorCode::IndexMissing, {INDEX_MISSING, EMPTY, false}},
    {ErrorCode::IndexTooShort, {INDEX_TOO_SHORT, EMPTY, false}},
    {ErrorCode::ArchiveUnreadable, {EMPTY, ARCHIVE_UNREADABLE_AFTER, true}},
    {ErrorCode::BitmapNotCreated, {PALETTE_CREATE_BEFORE, BRACKET_AFTER, true}},
    {ErrorCode::TrueColourNotCreated, {TRUECOLOUR_CREATE_BEFORE, BRACKET_AFTER, true}},
    {ErrorCode::WriteFailed, {WRITE_FAILED_BEFORE, BRACKET_AFTER, true}},
};

}  // namespace

// "ミルトナの画像ファイル"
const FixedText DIALOG_FILTER_NAME{
    "\x83~\x83\x8B\x83g\x83i\x82\xCC\x89\xE6\x91\x9C\x83t\x83@\x83"
    "C\x83\x8B",
    "\xE3\x83\x9F\xE3\x83\xAB\xE3\x83\x88\xE3\x83\x8A\xE3\x81\xAE\xE7\x94\xBB\xE5\x83\x8F\xE3"
    "\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB"};
// "*.PAK"
const FixedText DIALOG_FILTER_PATTERN{"*.PAK", "*.PAK"};

// The pointer leads into the constant table, so it stays valid for the whole program and the
// caller frees nothing. It is null for a code that has no row, which callers must test.
const MessageText* message_text(ErrorCode code) {
  for (const CodedMessage& m : MESSAGES) {
    if (m.code == code) return &m.text;
  }
  return nullptr;
}

// Nothing ties this list to the definitions above, so a new text has to be added here by hand. A
// text that several messages share, such as BRACKET_AFTER, is listed once.
std::span<const FixedText* const> all_fixed_texts() {
  // Static because the returned span only refers to the array; an automatic one would be gone on
  // return.
  static constexpr const FixedText* ALL[] = {
      &REFUSED_AFTER,
      &OUT_OF_MEMORY,
      &INDEX_MISSING,
      &INDEX_TOO_SHORT,
      &ARCHIVE_UNREADABLE_AFTER,
      &PALETTE_CREATE_BEFORE,
      &TRUECOLOUR_CREATE_BEFORE,
      &WRITE_FAILED_BEFORE,
      &BRACKET_AFTER,
      &SKIPPED_MIDDLE,
      &SKIPPED_AFTER,
      &COMPLETED,
      &COMPLETED_WITH,
      &SKIPPED_TOTAL_AFTER,
      &USAGE,
      &DIALOG_FILTER_NAME,
      &DIALOG_FILTER_PATTERN,
  };
  return ALL;
}

// Both forms of this text are the same ASCII string, so the UTF-8 one can be written without
// choosing between them.
void print_usage() { console_write_error(USAGE.utf8); }

void print_countdown(std::int32_t remaining) {
  // The longest value, -2147483648, takes 11 characters; with the carriage return and the final
  // null that makes 13, so nothing is cut off and `length` is what was stored.
  char digits[16];
  // The carriage return takes the cursor back to the start of the line, so the next number
  // overwrites this one. The width of 3 pads with spaces: 99 after 100 is written as " 99", which
  // leaves no old digit behind.
  const int length = std::snprintf(digits, sizeof digits, "%3d\r", static_cast<int>(remaining));
  console_write_bytes({digits, static_cast<std::size_t>(length)});
  // No newline ends the number, so it is flushed here to show at once.
  console_flush();
}

void print_skipped(std::string_view name, std::string_view reason) {
  console_write_bytes(name);
  console_write_text(SKIPPED_MIDDLE);
  console_write_bytes(reason);
  console_write_text(SKIPPED_AFTER);
}

void print_failure(const Error& failure) {
  const MessageText* text = message_text(failure.code);
  if (text == nullptr) return;
  console_write_text(text->before);
  // A subject carried by an error whose row has the flag off is left out.
  if (text->has_subject) console_write_bytes(failure.subject);
  console_write_text(text->after);
  console_flush();
}

// Both texts open with a newline, so that they don't overwrite a countdown whose carriage return
// left the cursor on its line. With 2 skipped, the line reads "completed with 2 skipped."
void print_completed(std::int32_t skipped) {
  if (skipped == 0) {
    console_write_text(COMPLETED);
  } else {
    console_write_text(COMPLETED_WITH);
    console_write_bytes(std::to_string(skipped));
    console_write_text(SKIPPED_TOTAL_AFTER);
  }
  console_flush();
}
