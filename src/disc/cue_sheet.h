// Cue sheets: the text that names a disc image's data files and the tracks in them. Only the
// first data track is read; audio tracks are skipped.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "disc/track.h"

// A cue sheet is text of at most this many bytes.
inline constexpr std::size_t MAX_CUE_SHEET_SIZE = 65536;

struct CueDataTrack {
  std::string file_name;    // as the sheet writes it: relative to the sheet's folder, or not
  std::int32_t number = 0;  // the TRACK number
  TrackMode mode = TrackMode::Mode1Cooked;
  std::int64_t first_byte = 0;  // where its INDEX 01 lies in the file
  std::int64_t end_byte = -1;   // where the next track of the same file begins; -1: the file's end
};

// True when `head`, the first bytes of a file, reads as a cue sheet: text without NUL bytes
// with a FILE command on a line of its own.
[[nodiscard]] bool looks_like_cue_sheet(std::span<const std::uint8_t> head);

// Reads the sheet `text`. Keywords in any letter case; a FILE name in double quotes (spaces
// allowed) or bare. Fails with CueLineDamaged, CueTrackIndex, CueTrackMode, CueNoDataTrack or
// CueFileType.
[[nodiscard]] Result<void> parse_cue_sheet(std::string_view text, CueDataTrack& track);
