/*
 * Edits cue sheets as text, changing only the spans that need it. Both rewriting functions walk
 * the sheet line by line and keep `copied`, the offset up to which the sheet has been dealt with:
 * at each change they append the untouched bytes before it, then the new text, and move `copied`
 * past the old. The rest is appended at the end, so line endings, spacing and unknown commands
 * survive. `sheet` must not view the storage of `result`, which is cleared first.
 */
#include "disc/cue_rewrite.h"

#include <vector>

#include "disc/cd_frames.h"
#include "platform/ascii.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Where the file name of a FILE line lies in `line` (its quotes included), or false when the
// line is no FILE line.
bool file_name_span(std::string_view line, std::size_t& from, std::size_t& to,
                    std::string_view& name) {
  std::size_t at = 0;
  while (at < line.size() && is_blank(line[at])) ++at;
  // A blank must follow the keyword, so "FILENAME x" is no FILE line. On a line shorter than four
  // characters substr gives less than "FILE", and the size test keeps line[at + 4] in range.
  if (ascii_upper(line.substr(at, 4)) != "FILE" || at + 4 >= line.size() ||
      !is_blank(line[at + 4])) {
    return false;
  }
  at += 4;
  while (at < line.size() && is_blank(line[at])) ++at;
  if (at >= line.size()) return false;
  from = at;
  // The span takes in the quotes but `name` does not: for `FILE "a.bin" BINARY`, from is 5, to is
  // 12 and name is a.bin. The caller can then replace the quotes along with the name.
  if (line[at] == '"') {
    const std::size_t close = line.find('"', at + 1);
    if (close == std::string_view::npos) return false;
    name = line.substr(at + 1, close - at - 1);
    to = close + 1;
  } else {
    to = at;
    while (to < line.size() && !is_blank(line[to])) ++to;
    name = line.substr(from, to - from);
  }
  return true;
}

}  // namespace

bool rewrite_cue_file_names(std::string_view sheet, std::string_view old_name,
                            std::string_view new_name,
                            const std::function<std::string(std::string_view)>& other_name,
                            std::string& result) {
  result.clear();
  bool renamed = false;
  std::size_t copied = 0;  // bytes of `sheet` already in `result`
  std::size_t line_start = 0;
  while (line_start < sheet.size()) {
    std::size_t line_end = sheet.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = sheet.size();
    std::string_view line = sheet.substr(line_start, line_end - line_start);
    // A line ending in "\r\n" keeps its "\r" after the name's span; a sheet's byte-order
    // mark stays before it.
    if (line.ends_with('\r')) line.remove_suffix(1);
    // line_start moves with the removed mark because the offsets from file_name_span count from
    // the start of `line` and are added to line_start below.
    if (line_start == 0 && line.starts_with("\xEF\xBB\xBF")) {
      line.remove_prefix(3);
      line_start = 3;
    }
    std::size_t from = 0;
    std::size_t to = 0;
    std::string_view name;
    if (file_name_span(line, from, to, name)) {
      // Only the first match, compared byte for byte, becomes the data file; a later FILE line
      // with the same name goes through other_name.
      const bool data = !renamed && name == old_name;
      renamed = renamed || data;
      const std::string replacement = data ? std::string(new_name) : other_name(name);
      // An unchanged name is skipped entirely, so its original bytes, quoted or bare, are carried
      // over by a later append.
      if (replacement != name) {
        const bool quote =
            line[from] == '"' || replacement.find_first_of(" \t") != std::string::npos;
        result.append(sheet.substr(copied, line_start + from - copied));
        if (quote) result += '"';
        result += replacement;
        if (quote) result += '"';
        copied = line_start + to;
      }
    }
    line_start = line_end + 1;
  }
  result.append(sheet.substr(copied));
  return renamed;
}

bool rename_cue_data_file(std::string_view sheet, std::string_view old_name,
                          std::string_view new_name, std::string& result) {
  // Handing each other name back unchanged makes the rewrite leave those FILE lines as they are.
  return rewrite_cue_file_names(
      sheet, old_name, new_name, [](std::string_view name) { return std::string(name); }, result);
}

namespace {

// The words of a line, with where each begins.
struct Word {
  std::size_t at;
  std::string_view text;
};
// Quotes mean nothing here, so a quoted file name with spaces falls into several words. That does
// no harm, as the callers look only at the first word of a FILE line.
std::vector<Word> words_of(std::string_view line) {
  std::vector<Word> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && is_blank(line[at])) ++at;
    const std::size_t from = at;
    while (at < line.size() && !is_blank(line[at])) ++at;
    if (at > from) words.push_back({from, line.substr(from, at - from)});
  }
  return words;
}

bool read_number(std::string_view text, std::int64_t& value) {
  // Six digits at most keep the value at 999999 or below, so neither it nor the frame sums made
  // from it can overflow.
  if (text.empty() || text.size() > 6) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// "mm:ss:ff" as frames.
bool read_time(std::string_view text, std::int64_t& frames) {
  // When there is no first colon, the second search starts at npos and finds nothing either. A
  // third colon ends up in the last part, where read_number rejects it.
  const std::size_t a = text.find(':');
  const std::size_t b = text.find(':', a == std::string_view::npos ? a : a + 1);
  std::int64_t m = 0;
  std::int64_t s = 0;
  std::int64_t f = 0;
  if (a == std::string_view::npos || b == std::string_view::npos ||
      !read_number(text.substr(0, a), m) || !read_number(text.substr(a + 1, b - a - 1), s) ||
      !read_number(text.substr(b + 1), f)) {
    return false;
  }
  frames = m * FRAMES_PER_MINUTE + s * FRAMES_PER_SECOND + f;
  return true;
}

std::string two_digits(std::int64_t n) {
  return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10);
}
// 22745 frames give 22745 / 4500 = 5 minutes, 303 % 60 = 3 seconds and 22745 % 75 = 20 frames:
// "05:03:20". Minutes from 100 on are written in full, since two_digits keeps only the last two
// digits.
std::string time_text(std::int64_t frames) {
  const std::int64_t m = frames / FRAMES_PER_MINUTE;
  return (m < 100 ? two_digits(m) : std::to_string(m)) + ":" +
         two_digits(frames / FRAMES_PER_SECOND % 60) + ":" + two_digits(frames % FRAMES_PER_SECOND);
}

// Calls `line(start, text)` for each line of `sheet` (without its "\r").
template <typename F>
void each_line(std::string_view sheet, F&& line) {
  std::size_t start = 0;
  while (start < sheet.size()) {
    std::size_t end = sheet.find('\n', start);
    if (end == std::string_view::npos) end = sheet.size();
    std::string_view text = sheet.substr(start, end - start);
    if (text.ends_with('\r')) text.remove_suffix(1);
    line(start, text);
    start = end + 1;
  }
}

}  // namespace

int count_other_cue_tracks(std::string_view sheet, std::int32_t data_track) {
  int count = 0;
  each_line(sheet, [&](std::size_t, std::string_view text) {
    const std::vector<Word> words = words_of(text);
    std::int64_t number = 0;
    // A TRACK line whose number can't be read is not counted.
    if (words.size() >= 2 && ascii_upper(words[0].text) == "TRACK" &&
        read_number(words[1].text, number) && number != data_track) {
      ++count;
    }
  });
  return count;
}

void shift_cue_indexes(std::string_view sheet, std::int32_t data_track, std::int64_t frames,
                       std::string& result) {
  result.clear();
  std::size_t copied = 0;
  // These two flags carry over from line to line. A FILE line clears both, so tracks in other
  // files stay put, and the data track's own INDEX lines come before after_data is set.
  bool in_data_file = false;  // the FILE that holds the data track
  bool after_data = false;    // a track of it behind the data track
  each_line(sheet, [&](std::size_t start, std::string_view text) {
    const std::vector<Word> words = words_of(text);
    if (words.empty()) return;
    const std::string keyword = ascii_upper(words[0].text);
    std::int64_t number = 0;
    if (keyword == "FILE") {
      in_data_file = false;
      after_data = false;
    } else if (keyword == "TRACK" && words.size() >= 2 && read_number(words[1].text, number)) {
      if (number == data_track) {
        in_data_file = true;
      } else if (in_data_file) {
        after_data = true;
      }
    } else if (keyword == "INDEX" && after_data && words.size() >= 3) {
      std::int64_t at = 0;
      // This leaves the lambda for the current line only; a time that can't be read stays as
      // written.
      if (!read_time(words[2].text, at)) return;
      // Word offsets count from the line's start, hence `start +`. Moved by 150 frames, "INDEX 01
      // 00:02:00" is 150 + 150 = 300 frames and becomes "INDEX 01 00:04:00".
      result.append(sheet.substr(copied, start + words[2].at - copied));
      result += time_text(at + frames);
      copied = start + words[2].at + words[2].text.size();
    }
  });
  result.append(sheet.substr(copied));
}
