/*
 * Turns an Error into English from its code and detail. error_text makes the whole message: it
 * hands the disc image codes to disc_reason first, then picks a text by code and fills it from the
 * subject and the detail. For picture and manifest codes it takes the inner reason from
 * picture_reason or manifest_reason, which can also be called alone; skip_reason stands apart and
 * error_text does not use it. Which detail fields count depends on the code, so whoever makes an
 * Error must set the ones its case reads.
 */
#include "texts/error_texts.h"

#include "base/catalogue.h"
#include "texts/command_texts.h"
#include "texts/disc_reasons.h"
#include "texts/printable.h"

// Returns string literals, so the pointer stays valid and must not be freed. A code of another
// kind gives an empty string, not a null pointer. None of these codes has a case of its own in
// error_text.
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
    default:
      return "";
  }
}

// Gives the reason alone, without the file's path, which error_text adds through cannot_read. A
// code added here also needs its line in the picture group of error_text, or its message falls to
// the default there; a code added only there gives an empty reason.
std::string picture_reason(const Error& error) {
  const ErrorDetail& d = error.detail;
  switch (error.code) {
    case ErrorCode::PictureNotPngOrBmp:
      return "not a PNG or BMP picture";
    case ErrorCode::PictureFileTooLarge:
      return "too large";
    // Both codes share this text, but error_text sends only PictureDecodedTooLarge here. It
    // answers PictureHeaderTooLarge with pack_too_many_pixels, so that case serves direct callers.
    case ErrorCode::PictureHeaderTooLarge:
    case ErrorCode::PictureDecodedTooLarge:
      return "too large: " + std::to_string(d.width) + " x " + std::to_string(d.height);
    case ErrorCode::PictureCutShort:
      return "the file ends early (is it cut short?)";
    case ErrorCode::PicturePixelsTooLong:
      return "its compressed pixels go on past the size its header gives";
    case ErrorCode::PicturePixelsTooShort:
      return "its compressed pixels end before the picture does (is it cut short?)";
    case ErrorCode::PicturePixelsDamaged:
      return "its compressed pixels are damaged";
    case ErrorCode::PictureHeaderDamaged:
      return "its header is damaged, or of a kind no picture has";
    case ErrorCode::PictureChunkDamaged:
      return "the file is damaged (a part of it fails its check)";
    case ErrorCode::PictureChunksMisplaced:
      return "the file is damaged (its parts are missing, repeated or out of order)";
    case ErrorCode::PictureUnknownChunk:
      // The value goes through printable, so control characters and bytes that are not UTF-8 can't
      // reach the terminal raw: a byte 07 is shown as \x07.
      return "it holds a part ('" + printable(d.value) +
             "') that a picture must be understood by, and that no reader knows";
    case ErrorCode::PicturePastPalette:
      // In this case colours is the number of the pixel's colour, not a count, and limit is the
      // size of the palette. With x 3, y 4, colours 7 and limit 1 the text begins "the pixel at 3,
      // 4 is colour 7 of a palette of only 1 colour".
      return "the pixel at " + std::to_string(d.x) + ", " + std::to_string(d.y) + " is colour " +
             std::to_string(d.colours) + " of a palette of only " + std::to_string(d.limit) +
             (d.limit == 1 ? " colour" : " colours") + " (is it damaged?)";
    case ErrorCode::PictureRleBmp:
      return "a compressed (RLE) BMP; save it uncompressed";
    case ErrorCode::PictureCompressedBmp:
      return "a compressed BMP (JPEG or PNG inside); save it uncompressed";
    case ErrorCode::PictureUndecodable:
      return d.reason.empty() ? "unreadable picture" : d.reason;
    case ErrorCode::PictureNoPixels:
      return "its header gives " + std::to_string(d.width) + " × " + std::to_string(d.height) +
             " pixels: the picture has none";
    default:
      return "";
  }
}

namespace {

// Names a JSON kind with its article, so that it fits after both "must be" and "not". The switch
// has no default, so a compiler that checks enum switches can point out a new kind without words;
// until it gets them it reads "a value", as Value does.
const char* kind_words(JsonKind kind) {
  switch (kind) {
    case JsonKind::Null:
      return "null";
    case JsonKind::Boolean:
      return "a boolean";
    case JsonKind::Integer:
      return "an integer";
    case JsonKind::Fraction:
      return "a number with a fraction or exponent";
    case JsonKind::String:
      return "a string";
    case JsonKind::Object:
      return "an object";
    case JsonKind::Array:
      return "an array";
    case JsonKind::IntegerOrNull:
      return "an integer or null";
    case JsonKind::StringOrNull:
      return "a string or null";
    case JsonKind::ObjectOrNull:
      return "an object or null";
    case JsonKind::Value:
      break;
  }
  return "a value";
}

// Sets the kind asked for against the kind found: wanted IntegerOrNull and held Boolean give "must
// be an integer or null, not a boolean". Both fields must be set. The first part is made a
// std::string because two C strings can't be joined with +.
std::string must_be(const ErrorDetail& d) {
  return std::string("must be ") + kind_words(d.wanted) + ", not " + kind_words(d.held);
}

// A key of a record: `"key"`, after the record's path and a colon unless it is the top.
std::string key_of(const ErrorDetail& d) {
  // An other of "archives[0]" and a name of "width" give archives[0]: "width"; with other empty,
  // only "width" in its quotes is left.
  return (d.other.empty() ? "" : d.other + ": ") + "\"" + d.name + "\"";
}

// Why a path of a manifest leads out of its folder.
std::string_view path_fault_words(PathFault fault) {
  switch (fault) {
    case PathFault::Absolute:
      return REASON_PATH_ABSOLUTE;
    case PathFault::Drive:
      return REASON_PATH_DRIVE;
    case PathFault::Windows:
      return REASON_PATH_WINDOWS;
    case PathFault::GoesUp:
      return REASON_PATH_GOES_UP;
    case PathFault::Device:
      return REASON_PATH_DEVICE;
    // None shares the words of Empty, so an Error for a path outside the folder must have its
    // path_fault set, or the message will call the path empty.
    case PathFault::Empty:
    case PathFault::None:
      break;
  }
  return REASON_PATH_EMPTY;
}

// The noun for pack_file_too_large; the index file's case builds its own from INDEX_FILE_NAME.
constexpr std::string_view PICTURE_FILE_WHAT = "a picture file";

}  // namespace

// Gives the reason alone; error_text puts the manifest's path before it with pack_bad_manifest. As
// with pictures, a new code needs a case both here and in the manifest group there.
std::string manifest_reason(const Error& error) {
  const ErrorDetail& d = error.detail;
  switch (error.code) {
    case ErrorCode::ManifestTooLarge:
      // The limit is part of the words here, not read from the detail as in the two cases with
      // d.limit below, so a change of the limit must change this text too.
      return "it is larger than 64 MB, which no manifest is";
    case ErrorCode::ManifestNotJson:
      return d.reason;
    case ErrorCode::ManifestTooDeep:
      return "it nests arrays and objects more than " + std::to_string(d.limit) +
             " deep, which no manifest does";
    case ErrorCode::ManifestLongString:
      return "it holds a string of " + std::to_string(d.bytes) +
             " bytes, longer than any path or name can be (" + std::to_string(d.limit) + ")";
    case ErrorCode::ManifestNotAnObject:
      // Reads only held, since the text itself says which kind was wanted.
      return std::string("the manifest must be a JSON object, not ") + kind_words(d.held);
    case ErrorCode::ManifestNotOurs:
      return "not a manifest of pak2bmp";
    case ErrorCode::ManifestKeyMissing:
      return key_of(d) + " is missing";
    case ErrorCode::ManifestKeyWrongType:
      return key_of(d) + " " + must_be(d);
    case ErrorCode::ManifestKeyOutOfRange:
      // The value is already text when it gets here and is joined on as it stands.
      return key_of(d) + " is out of range: " + d.value;
    case ErrorCode::ManifestEntryWrongType:
      // An entry of an array has no key, so its path stands alone, without quotes: "archives[0]
      // must be an object, not null".
      return d.other + " " + must_be(d);
    default:
      return "";
  }
}

std::string error_text(const Error& error) {
  const std::string& s = error.subject;
  const ErrorDetail& d = error.detail;
  // These two checks must come before the switch, which has no cases for the disc image codes.
  // They compare ranges of ErrorCode, so the order of the enumerators matters: a code put between
  // the ends of a range is taken here and never reaches the switch.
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
    case ErrorCode::FileReadFailed:
      return cannot_read(s, REASON_FILE_READ_FAILED);
    case ErrorCode::ImageReadFailed:
      return cannot_read(s, REASON_IMAGE_READ_FAILED);
    case ErrorCode::PictureIsFolder:
      return cannot_read(s, REASON_IS_FOLDER);
    case ErrorCode::PictureLinkToNothing:
      return cannot_read(s, REASON_LINK_TO_NOTHING);
    case ErrorCode::PictureNotRegular:
      return cannot_read(s, REASON_NOT_REGULAR);
    // Unlike PictureFileTooLarge, whose reason is just "too large", this code carries the size and
    // the limit, and both go into the message.
    case ErrorCode::PictureFileOverLimit:
      return pack_file_too_large(s, d.bytes, PICTURE_FILE_WHAT, d.limit);
    case ErrorCode::IndexFileOverLimit:
      return pack_file_too_large(s, d.bytes, "a " + std::string(INDEX_FILE_NAME), d.limit);
    case ErrorCode::LinkLeadsOutside:
      return pack_link_outside(s, d.name, d.other);
    // This case and the next differ only in the word "file" or "folder"; path_fault chooses the
    // reason.
    case ErrorCode::ManifestFileOutside:
      return pack_path_not_inside(s, "file", d.value, path_fault_words(d.path_fault), d.other);
    case ErrorCode::ManifestFolderOutside:
      return pack_path_not_inside(s, "folder", d.value, path_fault_words(d.path_fault), d.other);
    case ErrorCode::HalfWidthExtract:
      return pack_half_width(s);
    case ErrorCode::OtherArchive:
      return pack_other_archive(s, d.other);
    case ErrorCode::OtherDisc:
      return pack_other_disc(s, d.name, d.other);
    case ErrorCode::ArchiveMissing:
      return pack_missing_archive(s, d.name, d.other);
    case ErrorCode::EditFolderMissing:
      return edit_folder_missing(s);
    case ErrorCode::OutputNotAFolder:
      return pack_output_not_a_folder(s);
    case ErrorCode::OutputIsDisc:
      return pack_output_is_disc(s);
    case ErrorCode::NewImageIsDisc:
      return pack_image_is_disc(s);
    case ErrorCode::NotPacked:
      // Takes three counts and no subject, so a subject set on this error is not shown.
      return pack_not_packed(d.pictures, d.archives, d.files);
    case ErrorCode::PatchTaken:
      return pack_patch_is_taken(s, d.other);
    case ErrorCode::PatchNotWritten:
      return pack_cannot_write_patch(s, d.reason);
    // Kept out of the picture group below so that it gets the same message as TooManyPixels, with
    // the width and height.
    case ErrorCode::PictureHeaderTooLarge:
      return pack_too_many_pixels(s, d.width, d.height);
    // Each code of this group must have a case in picture_reason.
    case ErrorCode::PictureNotPngOrBmp:
    case ErrorCode::PictureFileTooLarge:
    case ErrorCode::PictureCutShort:
    case ErrorCode::PicturePixelsTooLong:
    case ErrorCode::PicturePixelsTooShort:
    case ErrorCode::PicturePixelsDamaged:
    case ErrorCode::PictureHeaderDamaged:
    case ErrorCode::PictureChunkDamaged:
    case ErrorCode::PictureChunksMisplaced:
    case ErrorCode::PictureUnknownChunk:
    case ErrorCode::PicturePastPalette:
    case ErrorCode::PictureRleBmp:
    case ErrorCode::PictureCompressedBmp:
    case ErrorCode::PictureUndecodable:
    case ErrorCode::PictureNoPixels:
    case ErrorCode::PictureDecodedTooLarge:
      return cannot_read(s, picture_reason(error));
    case ErrorCode::ManifestTooLarge:
    case ErrorCode::ManifestNotJson:
    case ErrorCode::ManifestTooDeep:
    case ErrorCode::ManifestLongString:
    case ErrorCode::ManifestNotAnObject:
    case ErrorCode::ManifestNotOurs:
    case ErrorCode::ManifestKeyMissing:
    case ErrorCode::ManifestKeyWrongType:
    case ErrorCode::ManifestKeyOutOfRange:
    case ErrorCode::ManifestEntryWrongType:
      return pack_bad_manifest(s, manifest_reason(error));
    // Not in the group above: it has a text of its own, built from name and other, and
    // manifest_reason would give "" for it.
    case ErrorCode::ManifestOtherDisc:
      return manifest_other_disc(s, d.name, d.other);
    case ErrorCode::UnknownPictureFile:
      return pack_unknown_file(s, d.name, false);
    case ErrorCode::EditsDiffer:
      return pack_edits_differ(s, d.name, d.other);
    case ErrorCode::WriteFailed:
      return cannot_write(s, d.reason);
    case ErrorCode::FolderNotMade:
      return cannot_make_folder(s, d.reason);
    case ErrorCode::OutOfMemory:
      // A complete line that needs neither the subject nor the detail.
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
    default:
      // Every code without a case above ends here, so a new code left out of the switch is
      // reported as not verified, with no warning at run time.
      return pack_not_verified(s);
  }
}
