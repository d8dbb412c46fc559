#include "disc/cue_sheet.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/sector.h"
#include "disc/cd_frames.h"
#include "platform/ascii.h"

namespace {

constexpr std::size_t MAX_TRACKS = 99;

// The words of one line; a word in double quotes may hold spaces. Returns false for a quote
// that is never closed.
bool split_line(std::string_view line, std::vector<std::string>& words) {
  words.clear();
  std::size_t at = 0;
  while (true) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at >= line.size()) return true;
    if (line[at] == '"') {
      const std::size_t close = line.find('"', at + 1);
      if (close == std::string_view::npos) return false;
      words.emplace_back(line.substr(at + 1, close - at - 1));
      at = close + 1;
    } else {
      const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
      words.emplace_back(line.substr(at, end - at));
      at = end;
    }
  }
}

std::string_view next_line(std::string_view& text) {
  const std::size_t end = std::min(text.find('\n'), text.size());
  std::string_view line = text.substr(0, end);
  text.remove_prefix(std::min(end + 1, text.size()));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// "mm:ss:ff" as a count of frames (75 a second).
std::optional<std::int64_t> parse_time(std::string_view text) {
  std::int64_t parts[3] = {0, 0, 0};
  int part = 0;
  int digits = 0;
  for (const char c : text) {
    if (c == ':') {
      if (digits == 0 || ++part > 2) return std::nullopt;
      digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 4) {
      parts[part] = parts[part] * 10 + (c - '0');
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  if (part != 2 || digits == 0 || parts[1] >= 60 || parts[2] >= FRAMES_PER_SECOND) {
    return std::nullopt;
  }
  return parts[0] * FRAMES_PER_MINUTE + parts[1] * FRAMES_PER_SECOND + parts[2];
}

struct Track {
  std::int32_t number;
  std::string mode;                          // upper-cased, as written
  std::size_t file;                          // index into the sheet's files
  std::optional<std::int64_t> pregap_index;  // INDEX 00, in frames from the file's start
  std::optional<std::int64_t> start_index;   // INDEX 01
};
struct File {
  std::string name;
  std::string type;  // upper-cased
};

// Bytes a sector of each track type takes in its file; 0 for a type not known.
std::int64_t sector_bytes(std::string_view mode) {
  if (mode == "AUDIO" || mode == "MODE1/2352" || mode == "MODE2/2352") return 2352;
  if (mode == "MODE1/2048") return static_cast<std::int64_t>(SECTOR_SIZE);
  if (mode == "MODE2/2336") return 2336;
  if (mode == "CDG") return 2448;
  return 0;
}

std::optional<TrackMode> readable_mode(std::string_view mode) {
  if (mode == "MODE1/2048") return TrackMode::Mode1Cooked;
  if (mode == "MODE1/2352") return TrackMode::Mode1Raw;
  if (mode == "MODE2/2352") return TrackMode::Mode2Form1Raw;
  return std::nullopt;
}

std::int64_t track_begin(const Track& t) { return t.pregap_index.value_or(*t.start_index); }

// The byte of the file at which frame `frame` begins: each track's sectors, from its first
// index on, have that track's size.
std::int64_t byte_of_frame(const std::vector<Track>& tracks, std::size_t file, std::int64_t frame) {
  std::int64_t byte = 0;
  std::int64_t at = 0;
  std::int64_t size = 0;
  for (const Track& t : tracks) {
    if (t.file != file) continue;
    const std::int64_t begin = track_begin(t);
    if (size == 0) size = sector_bytes(t.mode);
    if (begin >= frame) break;
    byte += (begin - at) * size;
    at = begin;
    size = sector_bytes(t.mode);
  }
  return byte + (frame - at) * size;
}

}  // namespace

bool looks_like_cue_sheet(std::span<const std::uint8_t> head) {
  if (std::find(head.begin(), head.end(), std::uint8_t{0}) != head.end()) return false;
  std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string> words;
  while (!text.empty()) {
    if (split_line(next_line(text), words) && words.size() >= 3 &&
        ascii_upper(words[0]) == "FILE") {
      return true;
    }
  }
  return false;
}

Result<void> parse_cue_sheet(std::string_view text, CueDataTrack& result) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<File> files;
  std::vector<Track> tracks;
  std::vector<std::string> words;
  for (std::int32_t line_number = 1; !text.empty(); ++line_number) {
    if (!split_line(next_line(text), words)) {
      return Error{ErrorCode::CueLineDamaged, {}, {.line = line_number}};
    }
    if (words.empty()) continue;
    const std::string command = ascii_upper(words[0]);
    if (command == "FILE") {
      if (words.size() != 3 || words[1].empty()) {
        return Error{ErrorCode::CueLineDamaged, {}, {.line = line_number}};
      }
      files.push_back({words[1], ascii_upper(words[2])});
    } else if (command == "TRACK") {
      // One or two digits; a quoted "" is an empty word, which is no number either.
      if (words.size() != 3 || files.empty() || tracks.size() >= MAX_TRACKS || words[1].empty() ||
          words[1].size() > 2 || words[1].find_first_not_of("0123456789") != std::string::npos) {
        return Error{ErrorCode::CueLineDamaged, {}, {.line = line_number}};
      }
      std::int32_t number = 0;
      for (const char digit : words[1]) number = number * 10 + (digit - '0');
      tracks.push_back({number, ascii_upper(words[2]), files.size() - 1, {}, {}});
    } else if (command == "INDEX") {
      const auto frame = words.size() == 3 ? parse_time(words[2]) : std::nullopt;
      if (!frame || tracks.empty() || tracks.back().file != files.size() - 1) {
        return Error{ErrorCode::CueLineDamaged, {}, {.line = line_number}};
      }
      if (words[1] == "0" || words[1] == "00") tracks.back().pregap_index = frame;
      if (words[1] == "1" || words[1] == "01") tracks.back().start_index = frame;
    }
    // Every other command (REM, TITLE, PERFORMER, FLAGS, PREGAP, ...) says nothing about
    // where the data lies.
  }

  // Every track of a file needs its start, a known sector size, and a place after the one
  // before it.
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const Track& t = tracks[i];
    if (!t.start_index || (t.pregap_index && *t.pregap_index > *t.start_index)) {
      return Error{ErrorCode::CueTrackIndex, {}, {.track = t.number}};
    }
    if (sector_bytes(t.mode) == 0) {
      return Error{ErrorCode::CueTrackMode, {}, {.track = t.number, .mode = t.mode}};
    }
    if (i > 0 && tracks[i - 1].file == t.file && track_begin(t) < *tracks[i - 1].start_index) {
      return Error{ErrorCode::CueTrackIndex, {}, {.track = t.number}};
    }
  }
  const auto data =
      std::find_if(tracks.begin(), tracks.end(), [](const Track& t) { return t.mode != "AUDIO"; });
  if (data == tracks.end()) {
    return Error{ErrorCode::CueNoDataTrack};
  }
  const auto mode = readable_mode(data->mode);
  if (!mode) {
    return Error{ErrorCode::CueTrackMode, {}, {.track = data->number, .mode = data->mode}};
  }
  const File& file = files[data->file];
  if (file.type != "BINARY") {
    return Error{ErrorCode::CueFileType, {}, {.name = file.name, .type = file.type}};
  }
  result.file_name = file.name;
  result.number = data->number;
  result.mode = *mode;
  result.first_byte = byte_of_frame(tracks, data->file, *data->start_index);
  result.end_byte = -1;
  const auto next = data + 1;
  if (next != tracks.end() && next->file == data->file) {
    result.end_byte = byte_of_frame(tracks, data->file, track_begin(*next));
  }
  return {};
}
