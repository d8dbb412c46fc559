#include "disc/reasons.h"

namespace {

std::string quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

}  // namespace

// "it can't be opened (<why>)"
std::string reason_cannot_open(std::string_view why) {
  return "it can't be opened (" + std::string(why) + ")";
}
// "the cue sheet names '<name>', which is missing"
std::string reason_cue_file_missing(std::string_view name) {
  return "the cue sheet names " + quoted(name) + ", which is missing";
}
// "the cue sheet names '<name>', which can't be opened (<why>)"
std::string reason_cue_file_unreadable(std::string_view name, std::string_view why) {
  return "the cue sheet names " + quoted(name) + ", which can't be opened (" + std::string(why) +
         ")";
}
// "the cue sheet is longer than 65536 bytes"
std::string reason_cue_too_large() { return "the cue sheet is longer than 65536 bytes"; }

// "line <n> of the cue sheet is damaged"
std::string reason_cue_line(std::int32_t line) {
  return "line " + std::to_string(line) + " of the cue sheet is damaged";
}
// "track <n> of the cue sheet has no INDEX 01 or its indexes go backwards"
std::string reason_cue_track_index(std::int32_t track) {
  return "track " + std::to_string(track) +
         " of the cue sheet has no INDEX 01 or its indexes go backwards";
}
// "track <n> of the cue sheet is <mode>, which this tool can't read"
std::string reason_cue_track_mode(std::int32_t track, std::string_view mode) {
  return "track " + std::to_string(track) + " of the cue sheet is " + std::string(mode) +
         ", which this tool can't read";
}
// "the cue sheet names no data track"
std::string reason_cue_no_data_track() { return "the cue sheet names no data track"; }
// "the cue sheet's data track is in '<name>' of type <type>, not BINARY"
std::string reason_cue_file_type(std::string_view name, std::string_view type) {
  return "the cue sheet's data track is in " + quoted(name) + " of type " + std::string(type) +
         ", not BINARY";
}
// "the data track begins past the end of '<name>'"
std::string reason_track_past_file(std::string_view name) {
  return "the data track begins past the end of " + quoted(name);
}

// "sector <n> is a Mode 2 Form 2 sector, which holds no file system"
std::string reason_form2_sector(std::int64_t sector) {
  return "sector " + std::to_string(sector) +
         " is a Mode 2 Form 2 sector, which holds no file system";
}
// "sector <n> has the mode byte <m>, neither Mode 1 nor Mode 2"
std::string reason_unknown_sector_mode(std::int64_t sector, std::uint8_t mode) {
  return "sector " + std::to_string(sector) + " has the mode byte " + std::to_string(mode) +
         ", neither Mode 1 nor Mode 2";
}

// "the image ends before sector 16"
std::string reason_ends_before_volume() { return "the image ends before sector 16"; }
// "no ISO 9660 volume in sector 16"
std::string reason_no_volume() { return "no ISO 9660 volume in sector 16"; }
// "the volume descriptors hold no primary volume descriptor"
std::string reason_no_primary_descriptor() {
  return "the volume descriptors hold no primary volume descriptor";
}
// "the volume's logical block size is <n> bytes, not 2048"
std::string reason_block_size(std::uint32_t size) {
  return "the volume's logical block size is " + std::to_string(size) + " bytes, not 2048";
}
// "the root directory lies past the end of the image"
std::string reason_root_past_end() { return "the root directory lies past the end of the image"; }
// "sector <n> can't be read"
std::string reason_unreadable_sector(std::int64_t sector) {
  return "sector " + std::to_string(sector) + " can't be read";
}
// "directory record at sector <n> runs past its sector"
std::string reason_record_past_sector(std::int64_t sector) {
  return "directory record at sector " + std::to_string(sector) + " runs past its sector";
}
// "directory record at sector <n> is too short for its name"
std::string reason_record_too_short(std::int64_t sector) {
  return "directory record at sector " + std::to_string(sector) + " is too short for its name";
}
// "the directories hold more than <n> entries"
std::string reason_too_many_entries(std::int64_t limit) {
  return "the directories hold more than " + std::to_string(limit) + " entries";
}
// "the directory at sector <n> is reached a second time (a loop)"
std::string reason_folder_loop(std::int64_t sector) {
  return "the directory at sector " + std::to_string(sector) + " is reached a second time (a loop)";
}
// "the directories nest deeper than <n> levels"
std::string reason_too_deep(int limit) {
  return "the directories nest deeper than " + std::to_string(limit) + " levels";
}
// "the directory at sector <n> lies past the end of the image"
std::string reason_folder_past_end(std::int64_t sector) {
  return "the directory at sector " + std::to_string(sector) + " lies past the end of the image";
}
// "no folder of the image holds 1ST.BIN"
std::string reason_no_index() { return "no folder of the image holds 1ST.BIN"; }
// "'<name>' is recorded in several extents or interleaved, which this tool can't read"
std::string reason_file_not_plain(std::string_view name) {
  return quoted(name) +
         " is recorded in several extents or interleaved, which this tool can't read";
}
// "'<name>' at sector <n> runs past the end of the image"
std::string reason_file_past_end(std::string_view name, std::int64_t sector) {
  return quoted(name) + " at sector " + std::to_string(sector) + " runs past the end of the image";
}
