// The data track of a disc image: how its sectors lie in the data file, what the bytes of a
// bare image say about that, and the track's user data as one run of 2,048-byte sectors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/byte_source.h"
#include "base/result.h"
#include "base/sector.h"

enum class TrackMode : std::uint8_t {
  Mode1Cooked,    // 2,048-byte sectors, user data only (an ISO file, or MODE1/2048 in a cue)
  Mode1Raw,       // 2,352-byte Mode 1 sectors, user data at byte 16
  Mode2Form1Raw,  // 2,352-byte Mode 2 Form 1 sectors, user data at byte 24
};

struct TrackLayout {
  TrackMode mode = TrackMode::Mode1Cooked;
  // Bytes each sector takes in the data file.
  std::int32_t sector_size = static_cast<std::int32_t>(SECTOR_SIZE);
  std::int32_t user_data_offset = 0;  // where its 2,048 bytes of user data begin in it
  std::int64_t first_byte = 0;        // where the track's sector 0 begins in the data file
  std::int64_t sector_count = 0;      // whole sectors of the track in the data file
};

// The mode as a cue sheet spells it: "MODE1/2048", "MODE1/2352" or "MODE2/2352".
[[nodiscard]] std::string_view track_mode_name(TrackMode mode);

// The layout of mode `mode` for a track from `first_byte` up to `end_byte` of the data file.
[[nodiscard]] TrackLayout track_layout(TrackMode mode, std::int64_t first_byte,
                                       std::int64_t end_byte);

// Recognises a bare image from its bytes: raw sectors by the sync pattern at the start of
// sector 0 or 16, else cooked sectors. Fails with Form2Sector or UnknownSectorMode.
[[nodiscard]] Result<void> detect_bare_track(const ByteSource& image, TrackLayout& layout);

// The user data of the track in `image`, sector after sector: byte n is user-data byte n % 2048
// of sector n / 2048. Both `image` and `layout` must stay where they are while it is used.
struct TrackReader {
  ByteSource image;
  TrackLayout layout;
};
[[nodiscard]] ByteSource track_source(const TrackReader& reader);

// One file's bytes inside a track: `size` bytes from byte `first_byte` of `track` (a track
// source). The window, and the source it points to, must stay where they are while used.
struct ExtentWindow {
  const ByteSource* track = nullptr;
  std::int64_t first_byte = 0;
  std::int64_t size = 0;
};
[[nodiscard]] ByteSource extent_source(const ExtentWindow& window);
