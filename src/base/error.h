// What went wrong, as every layer reports it: a code that names it, the subject it happened to
// (a path, a picture's name, a unit's label) and the values a message needs. The layers below
// the commands produce these and never words; the commands turn them into their texts (English
// in texts/, the classic form's own in commands/classic/messages.cpp).
#pragma once

#include <cstdint>
#include <string>

// The three ways a failure counts.
enum class Severity : std::uint8_t {
  Skipped,     // one unit gives no picture; the run goes on, and ends with status 1
  Unreadable,  // an input can't be read as what it should be
  Fatal,       // the run stops
};

// In three groups, in the order of Severity (severity_of below relies on it).
enum class ErrorCode : std::uint8_t {
  // Skipped units of the archive walkers.
  NoItemCount,           // a bundle too short for its item count
  EntriesPastBundle,     // a bundle's entries reach past what was read of it
  NoEntryCount,          // the SSCG directory too short for its entry count
  DirectoryPastArchive,  // the directory's entries reach past the archive's end
  EntriesPastDirectory,  // the directory's entries reach past the directory

  // Inputs that can't be read.
  ArchiveRefused,     // the classic form: the archive's path names none of the archives
  IndexMissing,       // no 1ST.BIN
  IndexTooShort,      // 1ST.BIN ends before the archive's table
  ArchiveUnreadable,  // the archive can't be opened
  CannotRead,         // a file can't be opened or read; detail: reason
  NotADiscImage,      // a file is no disc image the tool can read; detail: reason
  NoArchiveInFolder,  // a disc folder or image holds none of the archives asked for
  NotAnArchive,       // a file's name names none of the archives
  NoIndexBeside,      // an archive of an image without 1ST.BIN beside it
  RecordNotRead,      // pack: a record's or bundle's bytes did not all arrive

  // Failures that stop the run.
  OutOfMemory,
  BitmapNotCreated,      // a palette bitmap's file can't be created
  TrueColourNotCreated,  // a true-colour bitmap's file can't be created
  WriteFailed,           // a file could not be written
  // pack: why a picture can't be put back.
  NotOpaque,       // detail: x, y of the first pixel that is not fully opaque
  TooManyColours,  // detail: colours
  SizeChanged,     // detail: width, height, original_width, original_height
  TooManyPixels,   // detail: width, height
  RecordTooLong,   // detail: bytes (a sector range holds at most a chunk)
  BundleTooLong,   // detail: bytes (a bundle holds at most a chunk)
  ItemTooLong,     // detail: bytes (a bundle item holds at most an item buffer)
  ArchiveTooLong,  // detail: sectors (a table entry names at most MAX_SECTOR)
  BundleDamaged,   // the bundle would have to be laid out again, but can't be read whole
  SharedBytes,     // the record shares bytes with another changed record or the directory
  NotReencoded,    // the new record does not decode to the new picture
  NotVerified,     // after the rebuild a picture does not decode as it should
};

// The values of a message, each named; a code uses those its comment above lists.
struct ErrorDetail {
  std::int64_t x = 0;  // a pixel
  std::int64_t y = 0;
  std::int64_t width = 0;  // a picture's size
  std::int64_t height = 0;
  std::int64_t original_width = 0;  // the size it had
  std::int64_t original_height = 0;
  std::int64_t colours = 0;
  std::int64_t bytes = 0;
  std::int64_t sectors = 0;
  std::string reason = {};  // the system's words, or a reader's sentence, on why
};

struct Error {
  ErrorCode code;
  std::string subject;  // a path as bytes of the platform's encoding, a picture's name or a label
  ErrorDetail detail = {};
};

[[nodiscard]] constexpr Severity severity_of(ErrorCode code) {
  if (code <= ErrorCode::EntriesPastDirectory) return Severity::Skipped;
  if (code <= ErrorCode::RecordNotRead) return Severity::Unreadable;
  return Severity::Fatal;
}
