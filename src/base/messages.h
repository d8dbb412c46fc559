// Everything the tool prints. The fixed texts live in messages.cpp, each with its exact bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/decode_error.h"
#include "base/failure.h"
#include "platform/console.h"

// A message: fixed text before the subject, the subject (a path), fixed text after it.
struct MessageText {
  FixedText before;
  FixedText after;
  bool has_subject;
};

[[nodiscard]] const MessageText& message_text(MessageId id);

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
void print_failure(const Failure& failure);
void print_completed(std::int32_t skipped);  // "\ncompleted!\n" or "\ncompleted with %d skipped.\n"

// Skipped units of the archive walkers: the names of units that are not pictures, and the
// reasons for which the decoder or a walker refuses a unit.
[[nodiscard]] const char* decode_error_text(DecodeError error);  // "" for DecodeError::None
extern const std::string_view SKIP_UNIT_SSCG_DIRECTORY;          // "SSCG directory"
// "<base name> bundle <position>", the position counted from 0, such as "CHARCG bundle 3".
[[nodiscard]] std::string skipped_bundle_name(std::string_view base_name, std::int32_t position);
extern const std::string_view SKIP_NO_ITEM_COUNT;           // "bundle holds no item count"
extern const std::string_view SKIP_ENTRIES_PAST_BUNDLE;     // "entries reach past the bundle"
extern const std::string_view SKIP_NO_ENTRY_COUNT;          // "directory holds no entry count"
extern const std::string_view SKIP_DIRECTORY_PAST_ARCHIVE;  // "directory reaches past the archive"
extern const std::string_view SKIP_ENTRIES_PAST_DIRECTORY;  // "entries reach past the directory"
