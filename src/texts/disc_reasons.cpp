#include "texts/disc_reasons.h"

#include "texts/numbers.h"

namespace {

std::string quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

std::string number(std::int64_t n) { return std::to_string(n); }

std::string grouped(std::int64_t n) { return grouped_number(n); }

}  // namespace

bool is_image_read_code(ErrorCode code) {
  return code >= ErrorCode::ImageCannotOpen && code <= ErrorCode::FilePastEnd;
}

bool is_image_write_code(ErrorCode code) {
  return code >= ErrorCode::FileOutgrewExtent && code <= ErrorCode::CueNamesNoDataFile;
}

std::string disc_reason(const Error& error) {
  const ErrorDetail& d = error.detail;
  switch (error.code) {
    // Opening the files.
    case ErrorCode::ImageCannotOpen:  // "it can't be opened (<why>)"
      return "it can't be opened (" + d.reason + ")";
    case ErrorCode::CueFileMissing:  // "the cue sheet names '<name>', which is missing"
      return "the cue sheet names " + quoted(d.name) + ", which is missing";
    case ErrorCode::CueFileUnreadable:
      // "the cue sheet names '<name>', which can't be opened (<why>)"
      return "the cue sheet names " + quoted(d.name) + ", which can't be opened (" + d.reason + ")";
    case ErrorCode::CueTooLarge:
      return "the cue sheet is longer than 65536 bytes";

    // The cue sheet.
    case ErrorCode::CueLineDamaged:  // "line <n> of the cue sheet is damaged"
      return "line " + number(d.line) + " of the cue sheet is damaged";
    case ErrorCode::CueTrackIndex:
      // "track <n> of the cue sheet has no INDEX 01 or its indexes go backwards"
      return "track " + number(d.track) +
             " of the cue sheet has no INDEX 01 or its indexes go backwards";
    case ErrorCode::CueTrackMode:
      // "track <n> of the cue sheet is <mode>, which this tool can't read"
      return "track " + number(d.track) + " of the cue sheet is " + d.mode +
             ", which this tool can't read";
    case ErrorCode::CueNoDataTrack:
      return "the cue sheet names no data track";
    case ErrorCode::CueFileType:
      // "the cue sheet's data track is in '<name>' of type <type>, not BINARY"
      return "the cue sheet's data track is in " + quoted(d.name) + " of type " + d.type +
             ", not BINARY";
    case ErrorCode::TrackPastFile:  // "the data track begins past the end of '<name>'"
      return "the data track begins past the end of " + quoted(d.name);

    // Raw sectors.
    case ErrorCode::Form2Sector:
      // "sector <n> is a Mode 2 Form 2 sector, which holds no file system"
      return "sector " + number(d.sector) +
             " is a Mode 2 Form 2 sector, which holds no file system";
    case ErrorCode::UnknownSectorMode:
      // "sector <n> has the mode byte <m>, neither Mode 1 nor Mode 2"
      return "sector " + number(d.sector) + " has the mode byte " + number(d.mode_byte) +
             ", neither Mode 1 nor Mode 2";

    // The file system.
    case ErrorCode::EndsBeforeVolume:
      return "the image ends before sector 16";
    case ErrorCode::NoVolume:
      return "no ISO 9660 volume in sector 16";
    case ErrorCode::NoPrimaryDescriptor:
      return "the volume descriptors hold no primary volume descriptor";
    case ErrorCode::BlockSizeNot2048:
      // "the volume's logical block size is <n> bytes, not 2048"
      return "the volume's logical block size is " + number(d.bytes) + " bytes, not 2048";
    case ErrorCode::RootPastEnd:
      return "the root directory lies past the end of the image";
    case ErrorCode::SectorUnreadable:  // "sector <n> can't be read"
      return "sector " + number(d.sector) + " can't be read";
    case ErrorCode::RecordPastSector:  // "directory record at sector <n> runs past its sector"
      return "directory record at sector " + number(d.sector) + " runs past its sector";
    case ErrorCode::RecordTooShort:
      // "directory record at sector <n> is too short for its name"
      return "directory record at sector " + number(d.sector) + " is too short for its name";
    case ErrorCode::TooManyEntries:  // "the directories hold more than <n> entries"
      return "the directories hold more than " + number(d.limit) + " entries";
    case ErrorCode::FolderLoop:
      // "the directory at sector <n> is reached a second time (a loop)"
      return "the directory at sector " + number(d.sector) + " is reached a second time (a loop)";
    case ErrorCode::FoldersTooDeep:  // "the directories nest deeper than <n> levels"
      return "the directories nest deeper than " + number(d.limit) + " levels";
    case ErrorCode::FolderPastEnd:
      // "the directory at sector <n> lies past the end of the image"
      return "the directory at sector " + number(d.sector) + " lies past the end of the image";
    case ErrorCode::NoIndexInImage:
      return "no folder of the image holds 1ST.BIN";
    case ErrorCode::FileNotPlain:
      // "'<name>' is recorded in several extents or interleaved, which this tool can't read"
      return quoted(d.name) +
             " is recorded in several extents or interleaved, which this tool can't read";
    case ErrorCode::FilePastEnd:  // "'<name>' at sector <n> runs past the end of the image"
      return quoted(d.name) + " at sector " + number(d.sector) + " runs past the end of the image";

    // Writing a patched image.
    case ErrorCode::FileOutgrewExtent:
      // "<name> needs <n> more sector(s) than its place in the image has"
      return d.name + " needs " + number(d.sectors) +
             (d.sectors == 1 ? " more sector" : " more sectors") +
             " than its place in the image has";
    case ErrorCode::FileWouldMove:
      // "<name> needs <n> more sector(s); --relocate would move it from sector <a> to <b>"
      return d.name + " needs " + grouped(d.sectors) +
             (d.sectors == 1 ? " more sector" : " more sectors") +
             "; --relocate would move it from sector " + grouped(d.sector) + " to " +
             grouped(d.last_sector);
    case ErrorCode::IsoCannotHoldAudio:
      return "an ISO can't hold the audio tracks; name a .bin";
    case ErrorCode::NotAnImageFile:
      return "a file to replace is not one of the image's files";
    case ErrorCode::FileReplacedTwice:  // "<name> is given twice"
      return d.name + " is given twice";
    case ErrorCode::RecordCannotTakeSize:  // "the directory record of <name> runs past its sector"
      return "the directory record of " + d.name + " runs past its sector";
    case ErrorCode::SharesSectorsWithFile:
    case ErrorCode::SharesSectorsWithFolder:
    case ErrorCode::SharesSectorsWithDescriptors:
    case ErrorCode::SharesSectorsWithPathTable: {
      // "<name> shares sector <n> with <other>", "<name> shares sectors <n> to <m> with <other>";
      // <other> is "<name>", "the folder <path>", "the volume descriptors" or "a path table"
      std::string text = d.name + " shares ";
      text += d.sector == d.last_sector
                  ? "sector " + number(d.sector)
                  : "sectors " + number(d.sector) + " to " + number(d.last_sector);
      text += " with ";
      if (error.code == ErrorCode::SharesSectorsWithFile) return text + d.other;
      if (error.code == ErrorCode::SharesSectorsWithFolder) return text + "the folder " + d.other;
      if (error.code == ErrorCode::SharesSectorsWithDescriptors) {
        return text + "the volume descriptors";
      }
      return text + "a path table";
    }
    case ErrorCode::VolumeUnlisted:  // "the image's folders can't all be read (<why>)"
      return "the image's folders can't all be read (" +
             (d.cause ? disc_reason({*d.cause, error.subject, d}) : std::string()) + ")";
    case ErrorCode::WouldOverwriteSource:
      // "'<path>' is the image being read, which is never written"
      return quoted(d.name) + " is the image being read, which is never written";
    case ErrorCode::SameNewPaths:
      return "the new image and its cue sheet would be the same file";
    case ErrorCode::SourceUnreadable:  // "'<path>' can't be read (<why>)"
      return quoted(d.name) + " can't be read (" + d.reason + ")";
    case ErrorCode::SourceReadFailed:  // "'<path>' can't be read to its end"
      return quoted(d.name) + " can't be read to its end";
    case ErrorCode::SourceChanged:  // "'<path>' changed since it was opened"
      return quoted(d.name) + " changed since it was opened";
    case ErrorCode::ImageNotCreated:  // "'<path>' can't be created"
      return quoted(d.name) + " can't be created";
    case ErrorCode::ImageNotWritten:  // "'<path>' can't be written"
      return quoted(d.name) + " can't be written";
    case ErrorCode::CueNamesNoDataFile:  // "the cue sheet has no FILE line naming '<name>'"
      return "the cue sheet has no FILE line naming " + quoted(d.name);
    default:
      return "";
  }
}
