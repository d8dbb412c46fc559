/*
 * Opening starts by sniffing the head of the given file: a cue sheet leads to the data file it
 * names, and other input is probed as a bare track. Both routes leave an open data file and a
 * track layout, over which a track source is stacked so that the volume scan and later file reads
 * see user data only. The open file and the stacked sources live in one heap state owned by the
 * image. Sources handed out for single files point into that state, so they are usable only until
 * the image is closed or reopened.
 */
#include "disc/disc_image.h"

#include <algorithm>
#include <array>

#include "base/file_source.h"
#include "base/sector.h"
#include "disc/cue_sheet.h"
#include "disc/raw_sector.h"
#include "platform/files.h"
#include "platform/input_file.h"
#include "platform/path_style.h"

// Everything the sources of an open image point into; it stays at one address while open.
struct DiscImageState {
  InputFile file;
  ByteSource bytes;
  TrackReader reader;
  ByteSource track;
  std::vector<ExtentWindow> windows;  // one for each of the image's files, in the same order
};

// Also runs when opening fails before a data file was opened, so close_input_file has to accept a
// default InputFile.
void DiscImageStateDeleter::operator()(DiscImageState* state) const {
  close_input_file(state->file);
  delete state;
}

namespace {

// A sheet whose first FILE line lies beyond this many bytes is not taken for a cue sheet.
constexpr std::size_t SNIFF_SIZE = 4096;

bool is_separator(char c) {
  return c == '/' || (NATIVE_PATH_STYLE == PathStyle::Windows && (c == '\\' || c == ':'));
}

std::vector<std::uint8_t> read_head(const InputFile& file, std::size_t limit) {
  std::vector<std::uint8_t> head(static_cast<std::size_t>(
      std::min<std::int64_t>(file.size, static_cast<std::int64_t>(limit))));
  // A short read shrinks the result, so callers never see unread filler bytes.
  head.resize(read_input_file_at(file, 0, head.data(), head.size()));
  return head;
}

// Opens the data file the sheet in `sheet_file` names and finds its data track.
Result<void> open_cue_data(DiscImage& image, const InputFile& sheet_file, DiscImageState& state) {
  // Checked before reading, since read_head would silently cut a longer sheet at the limit.
  if (sheet_file.size > static_cast<std::int64_t>(MAX_CUE_SHEET_SIZE)) {
    return Error{ErrorCode::CueTooLarge};
  }
  const std::vector<std::uint8_t> text = read_head(sheet_file, MAX_CUE_SHEET_SIZE);
  CueDataTrack cue;
  if (Result<void> parsed =
          parse_cue_sheet({reinterpret_cast<const char*>(text.data()), text.size()}, cue);
      !parsed) {
    return parsed;
  }
  image.from_cue_sheet = true;
  image.track_number = cue.number;
  image.data_path = cue_file_path(image.path, cue.file_name);
  InputFileError why;
  if (!open_input_file(image.data_path, state.file, &why)) {
    return why.reason == "no such file"
               ? Error{ErrorCode::CueFileMissing, {}, {.name = cue.file_name}}
               : Error{ErrorCode::CueFileUnreadable,
                       {},
                       {.name = cue.file_name, .reason = why.reason}};
  }
  if (cue.first_byte >= state.file.size) {
    return Error{ErrorCode::TrackPastFile, {}, {.name = cue.file_name}};
  }
  // A sheet may place the next track beyond the file, so the end is clipped to the file's size; -1
  // stands for that size too.
  const std::int64_t end =
      cue.end_byte < 0 ? state.file.size : std::min(cue.end_byte, state.file.size);
  image.track = track_layout(cue.mode, cue.first_byte, end);
  return {};
}

}  // namespace

bool is_absolute_cue_name(std::string_view name) {
  // A drive prefix alone is enough here: "C:game.bin" counts as absolute although it has no slash.
  if (NATIVE_PATH_STYLE == PathStyle::Windows) {
    return (!name.empty() && (name[0] == '\\' || name[0] == '/')) ||
           (name.size() >= 2 && name[1] == ':');
  }
  return name.starts_with('/');
}

std::string cue_file_path(const std::string& sheet, const std::string& name) {
  if (is_absolute_cue_name(name)) return name;
  // Keeps the last separator in the folder: "/a/b.cue" is cut at 3, giving "/a/". A path without a
  // separator gives an empty folder.
  std::size_t cut = sheet.size();
  while (cut > 0 && !is_separator(sheet[cut - 1])) --cut;
  const std::string folder = sheet.substr(0, cut);
  if (std::none_of(name.begin(), name.end(), is_separator)) return find_in_directory(folder, name);
  return folder + name;
}

namespace {

// The image's own reading, its failures not yet naming it.
Result<void> open_image(const std::string& path, DiscImage& image) {
  close_disc_image(image);
  image = DiscImage{};
  image.path = path;
  image.data_path = path;
  std::unique_ptr<DiscImageState, DiscImageStateDeleter> state(new DiscImageState{});

  InputFile first;
  InputFileError why;
  if (!open_input_file(path, first, &why)) {
    return Error{ErrorCode::ImageCannotOpen, {}, {.reason = why.reason}};
  }
  if (looks_like_cue_sheet(read_head(first, SNIFF_SIZE))) {
    Result<void> opened = open_cue_data(image, first, *state);
    // Closed before the result is looked at, so success and failure both release the sheet.
    close_input_file(first);
    if (!opened) return opened;
    state->bytes = file_source(state->file);
  } else {
    // From here the state owns the handle, and its deleter closes it on each early return below.
    state->file = first;
    state->bytes = file_source(state->file);
    if (Result<void> detected = detect_bare_track(state->bytes, image.track); !detected) {
      return detected;
    }
  }

  state->reader = TrackReader{state->bytes, image.track};
  state->track = track_source(state->reader);
  VolumeScan scan;
  if (Result<void> scanned = scan_volume(state->track, scan); !scanned) return scanned;
  image.folder = std::move(scan.folder);
  image.files = std::move(scan.files);
  // Each window keeps the address of state->track, which stays valid below because moving the
  // unique_ptr does not move the state. An extent at sector 100 starts at byte 204,800 of the
  // track.
  for (const DiscFile& file : image.files) {
    state->windows.push_back(
        {&state->track, file.extent_sector * static_cast<std::int64_t>(SECTOR_SIZE), file.size});
  }
  // Attached last, so a failure above leaves the image without a state, which is to say closed.
  image.state = std::move(state);
  return {};
}

}  // namespace

Result<void> open_disc_image(const std::string& path, DiscImage& image) {
  Result<void> opened = open_image(path, image);
  if (!opened) opened.error().subject = path;
  return opened;
}

// The pointer leads into image.files and dangles once the image is opened anew.
const DiscFile* find_disc_file(const DiscImage& image, std::string_view name) {
  const std::string wanted = comparable_name(name);
  for (const DiscFile& file : image.files) {
    if (comparable_name(file.name) == wanted) return &file;
  }
  return nullptr;
}

ByteSource disc_file_source(const DiscImage& image, const DiscFile& file) {
  static constexpr auto read_nothing = [](const void*, std::int64_t, std::uint8_t*,
                                          std::size_t) -> std::size_t { return 0; };
  if (image.state) {
    for (std::size_t i = 0; i < image.files.size(); ++i) {
      const DiscFile& own = image.files[i];
      // Compared by extent and size rather than by address, so a copy of a DiscFile works too. Two
      // entries equal in both cover the same bytes, so the first match serves either.
      if (own.extent_sector == file.extent_sector && own.size == file.size) {
        return extent_source(image.state->windows[i]);
      }
    }
  }
  return ByteSource{read_nothing, nullptr, 0};
}

bool looks_like_disc_image(const std::string& path) {
  InputFile file;
  if (!open_input_file(path, file)) return false;
  bool found = looks_like_cue_sheet(read_head(file, SNIFF_SIZE));
  std::array<std::uint8_t, SYNC_SIZE> sync{};
  // Raw sectors are tried at the file's start and at sector 16, byte 37,632.
  for (const std::int64_t at :
       {std::int64_t{0}, std::int64_t{16} * static_cast<std::int64_t>(RAW_SECTOR_SIZE)}) {
    if (!found && read_input_file_at(file, at, sync.data(), sync.size()) == sync.size()) {
      found = has_sync_pattern(sync);
    }
  }
  std::array<std::uint8_t, 6> descriptor{};
  // In cooked sectors the descriptor lies at byte 32,768; its first byte is the type, so the
  // identifier is compared from the second on.
  if (!found && read_input_file_at(file, 16 * static_cast<std::int64_t>(SECTOR_SIZE),
                                   descriptor.data(), descriptor.size()) == 6) {
    found = std::string_view(reinterpret_cast<const char*>(descriptor.data() + 1), 5) == "CD001";
  }
  close_input_file(file);
  return found;
}

// Closing twice is harmless, as the second reset finds no state.
void close_disc_image(DiscImage& image) { image.state.reset(); }
