// What went wrong, as every layer reports it: a code that names it, the subject it happened to
// (a path, a picture's name, a unit's label) and the values a message needs. The layers below
// the commands produce these and never words; the commands turn them into their texts (English
// in texts/, the classic form's own in commands/classic/messages.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The three ways a failure counts.
enum class Severity : std::uint8_t {
  Skipped,     // one unit gives no picture; the run goes on, and ends with status 1
  Unreadable,  // an input can't be read as what it should be
  Fatal,       // the run stops
};

// In three groups, in the order of Severity (severity_of below relies on it).
enum class ErrorCode : std::uint8_t {
  // Records the decoder refuses, and units the archive walkers skip.
  RecordTruncated,       // the record ends before its picture does
  PictureTooLarge,       // more pixels than the decoder's buffers hold
  ZeroWidth,             // rows of no pixels
  BadRunLength,          // a run-length code longer than any run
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
  NoArchiveInFolder,  // a disc folder or image holds none of the archives asked for
  NotAnArchive,       // a file's name names none of the archives
  NoIndexBeside,      // an archive of an image without 1ST.BIN beside it
  RecordNotRead,      // pack: a record's or bundle's bytes did not all arrive
  // What pack refuses to read, the file or folder its subject.
  FileReadFailed,         // a file ended or failed while it was read
  ImageReadFailed,        // the disc image ended or failed while a file of it was read
  PictureIsFolder,        // a picture's file is a folder
  PictureLinkToNothing,   // a picture's file is a link to nothing
  PictureNotRegular,      // a picture's file is a FIFO or a device
  PictureFileOverLimit,   // more bytes than a picture file can be; detail: bytes, limit
  IndexFileOverLimit,     // a 1ST.BIN of more bytes than one can be; detail: bytes, limit
  LinkLeadsOutside,       // a file or folder read; detail: name (where it leads), other
                          // (PICTURES)
  ManifestFileOutside,    // the manifest (the subject) names a file outside PICTURES;
  ManifestFolderOutside,  // or a folder; detail: value (its path), path_fault, other (PICTURES)
  HalfWidthExtract,       // PICTURES (the subject) was extracted in the half-width mode
  OtherArchive,           // the archive is not the one of the manifest; detail: other (it)
  OtherDisc,              // DISC is not the disc the manifest recorded; detail: name (that
                          // one), other (PICTURES)
  ArchiveMissing,         // DISC holds no archive the manifest lists; detail: name, other
                          // (the manifest)
  EditFolderMissing,      // a later folder of edits (the subject) is no folder
  // A picture file pack can't read (output/read_picture.h), its path the subject.
  PictureNotPngOrBmp,      // the bytes start neither like a PNG nor like a BMP
  PictureFileTooLarge,     // more bytes than the decoder takes
  PictureHeaderTooLarge,   // the header's size is past MAX_READ_PIXELS; detail: width, height
  PictureCutShort,         // the file ends before its pixels do, inside a chunk or before IEND
  PicturePixelsTooLong,    // a PNG's pixels inflate past the size its header gives
  PicturePixelsTooShort,   // a PNG's pixels inflate to less than the size its header gives
  PicturePixelsDamaged,    // a PNG's pixels don't inflate, or a row's filter is none PNG has
  PictureHeaderDamaged,    // a header of values no picture of its format has
  PictureChunkDamaged,     // a PNG chunk whose CRC does not match its bytes
  PictureChunksMisplaced,  // PNG chunks missing, repeated, out of order or of a wrong length
  PictureUnknownChunk,     // a critical PNG chunk no reader knows; detail: value (its type)
  PicturePastPalette,      // detail: x, y, colours (the pixel's index), limit (palette entries)
  PictureRleBmp,           // a BMP compressed with run lengths
  PictureCompressedBmp,    // a BMP compressed in another way (JPEG or PNG inside)
  PictureUndecodable,      // the decoder's refusal; detail: reason (its own words, may be empty)
  PictureNoPixels,         // a header of 0 rows or columns; detail: width, height
  PictureDecodedTooLarge,  // decoded past MAX_READ_PIXELS; detail: width, height
  // A manifest that can't be read (manifest/manifest.h), its path the subject. A key's record is
  // `other` ("" for the top, else as "archives[2].pictures[0]"), the key `name`.
  ManifestTooLarge,        // past MAX_MANIFEST_BYTES
  ManifestNotJson,         // detail: reason (the JSON library's words)
  ManifestTooDeep,         // arrays and objects nested deeper than detail.limit
  ManifestLongString,      // detail: bytes, limit
  ManifestNotAnObject,     // the top is not an object; detail: held
  ManifestNotOurs,         // "tool" is not this tool
  ManifestKeyMissing,      // detail: other, name
  ManifestKeyWrongType,    // detail: other, name, wanted, held
  ManifestKeyOutOfRange,   // detail: other, name, value
  ManifestEntryWrongType,  // an array's entry; detail: other (the entry's path), wanted, held
  // A later folder of edits' manifest lists an archive that the first one's doesn't; detail:
  // other (the first manifest), name (the archive)
  ManifestOtherDisc,
  // A disc image that can't be read, its path the subject.
  ImageCannotOpen,      // detail: reason
  CueFileMissing,       // the sheet's data file; detail: name
  CueFileUnreadable,    // detail: name, reason
  CueTooLarge,          // the sheet is longer than the reader takes
  CueLineDamaged,       // detail: line
  CueTrackIndex,        // no INDEX 01, or indexes that go backwards; detail: track
  CueTrackMode,         // detail: track, mode
  CueNoDataTrack,       //
  CueFileType,          // the data track's file is not BINARY; detail: name, type
  TrackPastFile,        // detail: name
  Form2Sector,          // detail: sector
  UnknownSectorMode,    // detail: sector, mode_byte
  EndsBeforeVolume,     //
  NoVolume,             //
  NoPrimaryDescriptor,  //
  BlockSizeNot2048,     // detail: bytes
  RootPastEnd,          //
  SectorUnreadable,     // detail: sector
  RecordPastSector,     // a directory record; detail: sector
  RecordTooShort,       // a directory record; detail: sector
  TooManyEntries,       // detail: limit
  FolderLoop,           // detail: sector
  FoldersTooDeep,       // detail: limit
  FolderPastEnd,        // detail: sector
  NoIndexInImage,       // no folder holds 1ST.BIN
  FileNotPlain,         // several extents or interleaved; detail: name
  FilePastEnd,          // detail: name, sector

  // Failures that stop the run.
  OutOfMemory,
  BitmapNotCreated,      // a palette bitmap's file can't be created
  TrueColourNotCreated,  // a true-colour bitmap's file can't be created
  WriteFailed,           // a file could not be written; detail: reason (the English texts')
  FolderNotMade,         // a folder to write in can't be made; detail: reason
  // A patched disc image that can't be written, the new image's path the subject.
  FileOutgrewExtent,     // detail: name, sectors (missing)
  // A grown file that has to move, and moving was not asked for; detail: name, sectors (more
  // than it has), sector (where it is), last_sector (where --relocate would move it).
  FileWouldMove,
  IsoCannotHoldAudio,  // a cooked image asked for of a disc with audio tracks
  NotAnImageFile,        // a replacement names no file of the image
  FileReplacedTwice,     // detail: name
  RecordCannotTakeSize,  // detail: name
  // A replaced file whose sectors, sector to last_sector, another part of the volume uses too;
  // detail: name, sector, last_sector, and other (a file's or folder's path).
  SharesSectorsWithFile,
  SharesSectorsWithFolder,
  SharesSectorsWithDescriptors,
  SharesSectorsWithPathTable,
  VolumeUnlisted,  // the folders can't all be read; detail: cause, with that code's own values
  WouldOverwriteSource,  // detail: name (the target)
  SameNewPaths,          // the new image and its cue sheet
  SourceUnreadable,      // detail: name, reason
  SourceReadFailed,      // detail: name
  SourceChanged,         // detail: name
  ImageNotCreated,       // detail: name
  ImageNotWritten,       // detail: name
  CueNamesNoDataFile,    // detail: name
  // pack: where it can't write.
  OutputNotAFolder,  // NEW_DISC (the subject) is a file
  OutputIsDisc,      // NEW_DISC is DISC
  NewImageIsDisc,    // NEW_IMAGE (the subject) is the disc image itself
  NotPacked,         // pictures or archives that can't be packed, or files that are no
                     // picture's, were told; detail: pictures, archives, files (how many)
  PatchTaken,        // --patch FILE (the subject) is another file of the run; detail: other
  PatchNotWritten,   // --patch FILE (the subject) can't be written; detail: reason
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
  // pack: the files of the folders of edits (manifest/edit_files.h).
  UnknownPictureFile,  // a .png or .bmp no picture has, the path the subject; detail: name (the
                       // nearest picture, or empty)
  EditsDiffer,  // two files of one picture, the picture the subject, show different edits;
                // detail: name, other (the two paths)
};

// The last of the codes, for the checks that go through them all.
inline constexpr ErrorCode LAST_ERROR_CODE = ErrorCode::EditsDiffer;

// A kind of JSON value a manifest holds, or the kinds a key takes.
enum class JsonKind : std::uint8_t {
  Value,  // any, or one of no other kind
  Null,
  Boolean,
  Integer,
  Fraction,  // a number with a fraction or exponent
  String,
  Object,
  Array,
  IntegerOrNull,
  StringOrNull,
  ObjectOrNull,
};

// Why a path a manifest names would lead elsewhere than into the folder it describes.
enum class PathFault : std::uint8_t {
  None,
  Empty,
  Absolute,  // also \\server
  Drive,     // C:/x, and C:x, which is relative to that drive's folder
  Windows,   // holds '\\' or ':'
  GoesUp,    // a part ".."
  Device,    // a part that names a device on Windows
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
  std::int64_t pictures = 0;  // a count of pictures
  std::int64_t archives = 0;  // and of archives
  std::int64_t files = 0;     // and of files
  std::int64_t bytes = 0;
  std::int64_t sectors = 0;
  std::int64_t sector = 0;       // a sector's number
  std::int64_t last_sector = 0;  // the last of a run of sectors beginning at `sector`
  std::int64_t line = 0;         // of a cue sheet
  std::int64_t track = 0;
  std::int64_t limit = 0;
  std::int64_t mode_byte = 0;
  std::string name = {};                // a file the failure is about, besides the subject
  std::string type = {};                // a cue sheet's file type
  std::string mode = {};                // a cue sheet's track mode
  std::string reason = {};              // the system's or a library's own words on why
  std::string other = {};               // a second file or folder the failure is about
  std::optional<ErrorCode> cause = {};  // the failure that this one comes of
  std::string value = {};               // a value as the input writes it
  JsonKind wanted = JsonKind::Value;    // what a key takes
  JsonKind held = JsonKind::Value;      // what it holds
  PathFault path_fault = PathFault::None;
};

struct Error {
  ErrorCode code;
  // A path as bytes of the platform's encoding, a picture's name or a unit's label.
  std::string subject = {};
  ErrorDetail detail = {};
};

[[nodiscard]] constexpr Severity severity_of(ErrorCode code) {
  if (code <= ErrorCode::EntriesPastDirectory) return Severity::Skipped;  // the group's last
  if (code <= ErrorCode::FilePastEnd) return Severity::Unreadable;        // the group's last
  return Severity::Fatal;
}
