/*
 * Turns error codes into English through two separate switches. skip_reason gives a fixed phrase
 * for a unit that was passed over, while error_text builds the whole message of a failure from the
 * error's subject and the detail fields that its code uses. Disc image codes are picked out first
 * and get their sentence from disc_reason; the other codes go through error_text's own switch.
 * Neither function keeps state between calls.
 */
#include "texts/error_texts.h"

#include "texts/command_texts.h"
#include "texts/disc_reasons.h"

const char* skip_reason(ErrorCode code) {
  switch (code) {
    case ErrorCode::RecordTruncated:
      return "picture record is truncated";
    case ErrorCode::PictureTooLarge:
      return "picture is too large";
    case ErrorCode::ZeroWidth:
      return "picture has zero width";
    case ErrorCode::BadRunLength:
      return "bad run length code";
    case ErrorCode::NoItemCount:
      return "bundle holds no item count";
    case ErrorCode::EntriesPastBundle:
      return "entries reach past the bundle";
    case ErrorCode::NoEntryCount:
      return "directory holds no entry count";
    case ErrorCode::DirectoryPastArchive:
      return "directory reaches past the archive";
    case ErrorCode::EntriesPastDirectory:
      return "entries reach past the directory";
    // The result is an empty string here, not null, so it can be printed or compared without a
    // check. A new code without a case compiles and gives this empty text.
    default:
      return "";
  }
}

std::string error_text(const Error& error) {
  const std::string& s = error.subject;
  const ErrorDetail& d = error.detail;
  // Both disc image tests come before the switch, so a code that either of them accepts never
  // reaches a case below.
  if (is_image_read_code(error.code)) return not_a_disc_image(s, disc_reason(error));
  if (is_image_write_code(error.code)) return pack_cannot_write_image(s, disc_reason(error));
  switch (error.code) {
    case ErrorCode::CannotRead:
      return cannot_read(s, d.reason);
    case ErrorCode::NoArchiveInFolder:
      return cannot_read(s, REASON_NO_ARCHIVE_IN_FOLDER);
    case ErrorCode::NotAnArchive:
      return cannot_read(s, REASON_NOT_AN_ARCHIVE);
    case ErrorCode::NoIndexBeside:
      return cannot_read(s, REASON_NO_INDEX_BESIDE);
    case ErrorCode::IndexTooShort:
      return cannot_read(s, REASON_INDEX_TOO_SHORT);
    case ErrorCode::NotAManifest:
      return pack_bad_manifest(s, d.reason);
    case ErrorCode::OutOfMemory:
      // The one message that leaves out the subject.
      return std::string(OUT_OF_MEMORY_LINE);
    case ErrorCode::NotOpaque:
      return pack_not_opaque(s, d.x, d.y);
    case ErrorCode::TooManyColours:
      return pack_too_many_colours(s, d.colours);
    case ErrorCode::SizeChanged:
      return pack_size_changed(s, d.width, d.height, d.original_width, d.original_height);
    case ErrorCode::TooManyPixels:
      return pack_too_many_pixels(s, d.width, d.height);
    case ErrorCode::RecordTooLong:
      return pack_record_too_long(s, d.bytes);
    case ErrorCode::BundleTooLong:
      return pack_bundle_too_long(s, d.bytes);
    case ErrorCode::ItemTooLong:
      return pack_item_too_long(s, d.bytes);
    case ErrorCode::ArchiveTooLong:
      return pack_archive_too_long(s, d.sectors);
    case ErrorCode::BundleDamaged:
      return pack_bundle_damaged(s);
    case ErrorCode::SharedBytes:
      return pack_shared_bytes(s);
    case ErrorCode::NotReencoded:
      return pack_not_reencoded(s);
    case ErrorCode::RecordNotRead:
      return pack_not_read(s);
    // Every code not handled above ends here, so a new kind of failure is worded as not verified
    // until it has a case of its own.
    default:
      return pack_not_verified(s);
  }
}
