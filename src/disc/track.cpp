#include "disc/track.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>

#include "disc/raw_sector.h"

namespace {

constexpr std::int64_t VOLUME_SECTOR = 16;
constexpr std::int64_t USER = static_cast<std::int64_t>(SECTOR_SIZE);
// Raw sectors read at once: 37,632 bytes on the stack of the reading thread.
constexpr std::size_t RAW_BATCH = 16;

std::size_t read_track(const void* context, std::int64_t offset, std::uint8_t* buffer,
                       std::size_t size) {
  const auto& reader = *static_cast<const TrackReader*>(context);
  const TrackLayout& layout = reader.layout;
  const std::int64_t total = layout.sector_count * USER;
  if (offset >= total) return 0;
  std::size_t left = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(size), total - offset));
  if (layout.sector_size == USER) {
    return read_at(reader.image, layout.first_byte + offset, buffer, left);
  }
  // Raw sectors: up to RAW_BATCH whole sectors in one read, then each one's share of user data
  // into `buffer`. A read per sector would cost a system call per 2,048 bytes.
  std::size_t done = 0;
  std::uint8_t raw[RAW_BATCH * RAW_SECTOR_SIZE];
  const auto sector_size = static_cast<std::size_t>(layout.sector_size);
  const auto user_data_offset = static_cast<std::size_t>(layout.user_data_offset);
  while (left > 0) {
    const std::int64_t first_sector = offset / USER;
    auto within = static_cast<std::size_t>(offset % USER);
    const std::size_t sectors =
        std::min<std::size_t>(RAW_BATCH, (within + left + SECTOR_SIZE - 1) / SECTOR_SIZE);
    const std::size_t got =
        read_at(reader.image, layout.first_byte + first_sector * layout.sector_size, raw,
                sectors * sector_size);
    for (std::size_t k = 0; k < sectors && left > 0; ++k, within = 0) {
      const std::size_t from = k * sector_size + user_data_offset + within;
      const std::size_t piece = std::min<std::size_t>(left, SECTOR_SIZE - within);
      const std::size_t present = got > from ? std::min(piece, got - from) : 0;
      std::memcpy(buffer + done, raw + from, present);
      done += present;
      if (present < piece) return done;  // the data file ends early, or the read failed
      offset += static_cast<std::int64_t>(piece);
      left -= piece;
    }
  }
  return done;
}

}  // namespace

TrackLayout track_layout(TrackMode mode, std::int64_t first_byte, std::int64_t end_byte) {
  TrackLayout layout;
  layout.mode = mode;
  layout.sector_size = mode == TrackMode::Mode1Cooked ? static_cast<std::int32_t>(SECTOR_SIZE)
                                                      : static_cast<std::int32_t>(RAW_SECTOR_SIZE);
  layout.user_data_offset = mode == TrackMode::Mode1Cooked ? 0
                            : mode == TrackMode::Mode1Raw
                                ? static_cast<std::int32_t>(MODE1_USER_DATA)
                                : static_cast<std::int32_t>(MODE2_USER_DATA);
  layout.first_byte = first_byte;
  layout.sector_count = end_byte > first_byte ? (end_byte - first_byte) / layout.sector_size : 0;
  return layout;
}

// True when sector 16 of `layout` begins like a volume descriptor.
bool has_volume_descriptor(const ByteSource& image, const TrackLayout& layout) {
  std::array<std::uint8_t, 6> head{};
  const std::int64_t at =
      layout.first_byte + VOLUME_SECTOR * layout.sector_size + layout.user_data_offset;
  return read_at(image, at, head.data(), head.size()) == head.size() &&
         std::string_view(reinterpret_cast<const char*>(head.data() + 1), 5) == "CD001";
}

Result<void> detect_bare_track(const ByteSource& image, TrackLayout& layout) {
  // The system area of an ISO (sectors 0 to 15) may hold anything, the sync pattern too: where
  // the raw reading finds no volume and the cooked one does, the image is cooked.
  const TrackLayout cooked = track_layout(TrackMode::Mode1Cooked, 0, image.size);
  const bool cooked_volume = has_volume_descriptor(image, cooked);
  // The header of a raw sector 16, else of a raw sector 0 (some images leave the system area
  // without sync).
  std::array<std::uint8_t, MODE2_USER_DATA> head{};
  for (const std::int64_t sector : {VOLUME_SECTOR, std::int64_t{0}}) {
    const std::int64_t at = sector * static_cast<std::int64_t>(RAW_SECTOR_SIZE);
    if (read_at(image, at, head.data(), head.size()) != head.size() || !has_sync_pattern(head)) {
      continue;
    }
    const std::uint8_t mode = head[MODE_BYTE];
    if (mode == 1) {
      layout = track_layout(TrackMode::Mode1Raw, 0, image.size);
    } else if (mode == 2 && (head[MODE2_SUBHEADER + 2] & SUBMODE_FORM2) == 0) {
      layout = track_layout(TrackMode::Mode2Form1Raw, 0, image.size);
    } else if (cooked_volume) {
      break;
    } else {
      return mode == 2
                 ? Error{ErrorCode::Form2Sector, {}, {.sector = sector}}
                 : Error{ErrorCode::UnknownSectorMode, {}, {.sector = sector, .mode_byte = mode}};
    }
    if (cooked_volume && !has_volume_descriptor(image, layout)) break;
    return {};
  }
  layout = cooked;
  return {};
}

ByteSource track_source(const TrackReader& reader) {
  return ByteSource{read_track, &reader, reader.layout.sector_count * USER};
}

namespace {

std::size_t read_extent(const void* context, std::int64_t offset, std::uint8_t* buffer,
                        std::size_t size) {
  const auto& window = *static_cast<const ExtentWindow*>(context);
  if (offset >= window.size) return 0;
  const std::size_t count = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(size), window.size - offset));
  return read_at(*window.track, window.first_byte + offset, buffer, count);
}

}  // namespace

ByteSource extent_source(const ExtentWindow& window) {
  return ByteSource{read_extent, &window, window.size};
}

std::string_view track_mode_name(TrackMode mode) {
  switch (mode) {
    case TrackMode::Mode1Cooked:
      return "MODE1/2048";
    case TrackMode::Mode1Raw:
      return "MODE1/2352";
    case TrackMode::Mode2Form1Raw:
      return "MODE2/2352";
  }
  return "";
}
