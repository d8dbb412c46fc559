/*
 * Feeds the same bytes to the cue sheet parser and then to the chain of disc readers, each stage
 * building on the last: layout, track source, volume scan, file extents. The bounds a stage
 * reports are tested before anything is read through them. A refusal ends its check and passes if
 * it comes with a non-empty reason. The sources are views stacked on the caller's bytes, so those
 * bytes must stay alive throughout.
 */
#include "harness/disc_check.h"

#include <array>
#include <span>
#include <string_view>

#include "base/memory_source.h"
#include "disc/cue_sheet.h"
#include "disc/iso9660.h"
#include "disc/track.h"
#include "texts/disc_reasons.h"

namespace {

std::string check_cue(const std::uint8_t* data, std::size_t size) {
  // The view carries its length because the input need not end in a null byte.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)looks_like_cue_sheet({data, size});
  CueDataTrack track;
  if (const Result<void> parsed = parse_cue_sheet(text, track); !parsed) {
    return disc_reason(parsed.error()).empty() ? "a cue sheet was refused without a reason" : "";
  }
  if (track.file_name.empty()) return "a cue sheet gave an empty file name";
  if (track.first_byte < 0) return "a cue sheet's data track begins before its file";
  // An end_byte of -1 means that the sheet gives no end, so there is no order to check.
  if (track.end_byte != -1 && track.end_byte < track.first_byte) {
    return "a cue sheet's data track ends before it begins";
  }
  return "";
}

// Reads all of `source` in sector-sized pieces; true when every byte arrives and none beyond.
bool reads_whole(const ByteSource& source) {
  std::array<std::uint8_t, 2048> piece{};
  std::int64_t at = 0;
  while (at < source.size) {
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(piece.size()), source.size - at));
    if (read_at(source, at, piece.data(), want) != want) return false;
    at += static_cast<std::int64_t>(want);
  }
  // One more byte is asked for at the end, and the source must deliver none. For a size of 5000
  // the loop reads 2048, 2048 and 904 bytes, then this probes offset 5000.
  return read_at(source, source.size, piece.data(), 1) == 0;
}

}  // namespace

std::string check_disc_image(const std::uint8_t* data, std::size_t size) {
  if (std::string fault = check_cue(data, size); !fault.empty()) return fault;

  const std::span<const std::uint8_t> bytes(data, size);
  const ByteSource image = memory_source(bytes);
  TrackLayout layout;
  if (const Result<void> detected = detect_bare_track(image, layout); !detected) {
    return disc_reason(detected.error()).empty() ? "an image was refused without a reason" : "";
  }
  if (layout.first_byte + layout.sector_count * layout.sector_size > image.size) {
    return "the track's sectors reach past the image";
  }
  const TrackReader reader{image, layout};
  const ByteSource track = track_source(reader);
  if (!reads_whole(track)) return "the track's user data does not read whole";

  VolumeScan scan;
  if (const Result<void> scanned = scan_volume(track, scan); !scanned) {
    return disc_reason(scanned.error()).empty() ? "a volume was refused without a reason" : "";
  }
  if (scan.files.empty() || scan.folder.empty() || scan.folder[0] != '/') {
    return "a volume was read without 1ST.BIN or its folder";
  }
  for (const DiscFile& file : scan.files) {
    // The extent starts at a sector of 2048 user-data bytes: sector 20 with size 100 covers bytes
    // 40960 to 41059, so the track must hold at least 41060.
    if (file.extent_sector < 0 || file.size < 0 ||
        file.extent_sector * 2048 + file.size > track.size) {
      return "'" + file.name + "' lies outside the track";
    }
    const ExtentWindow window{&track, file.extent_sector * 2048, file.size};
    if (!reads_whole(extent_source(window))) return "'" + file.name + "' does not read whole";
  }
  return "";
}
