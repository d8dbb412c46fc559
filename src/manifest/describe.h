// What extract, list and pack know of a picture record before anything is decoded: its unique
// stem, where it lies, its CRC-32 and the size its header gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "manifest/manifest.h"
#include "manifest/name_book.h"
#include "walkers/walk.h"

// The width and height at the start of a record (0 each when it is too short to hold them).
struct RecordSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};
[[nodiscard]] RecordSize record_size(const std::uint8_t* record, std::size_t size);

// zlib's CRC-32 of the bytes.
[[nodiscard]] std::uint32_t crc32_of(const std::uint8_t* bytes, std::size_t size);

// The manifest entry of a found picture, its stem taken from `names` (so every picture takes
// its name in walk order, whatever becomes of it): stem, renamed_from, unit, item, offset,
// length, crc32, and the size from the header. The file and the status are the caller's.
[[nodiscard]] ManifestPicture describe_picture(const FoundPicture& picture, NameBook& names);

// The manifest entry of a unit that gave no picture.
[[nodiscard]] ManifestSkippedUnit describe_skipped_unit(const SkippedUnit& unit);

// The archive's size and zlib's CRC-32 of all its bytes, read through `buffer`.
void measure_archive(const ByteSource& archive, std::uint8_t* buffer, std::size_t buffer_size,
                     ManifestArchive& entry);
