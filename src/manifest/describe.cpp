/*
 * Builds manifest entries from what a walk found. describe_picture takes the stem from the name
 * book and works out checksum and size from the record's bytes in memory, while measure_archive
 * checksums a whole archive piece by piece through the caller's buffer. The name book carries over
 * between calls, so their order decides which picture keeps its plain stem.
 */
#include "manifest/describe.h"

#include <zlib.h>

#include <algorithm>

#include "base/big_endian.h"
#include "output/naming.h"
#include "texts/error_texts.h"

RecordSize record_size(const std::uint8_t* record, std::size_t size) {
  // Two big-endian 16-bit values: the bytes 02 80 00 F0 give 640 by 240.
  if (size < 4) return {};
  return {static_cast<std::int32_t>(read_be16(record)),
          static_cast<std::int32_t>(read_be16(record + 2))};
}

std::uint32_t crc32_of(const std::uint8_t* bytes, std::size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes a length of 32 bits.
  while (size > 0) {
    // Each part continues the CRC of the one before: 2.5 GiB goes in as 1, 1 and 0.5 GiB.
    const auto part = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    crc = crc32(crc, bytes, part);
    bytes += part;
    size -= part;
  }
  return static_cast<std::uint32_t>(crc);
}

ManifestPicture describe_picture(const FoundPicture& picture, NameBook& names) {
  ManifestPicture entry;
  const std::string stem = picture_stem(picture.prefix, picture.number);
  entry.stem = take_name(names, stem);
  if (entry.stem != stem) entry.renamed_from = stem;
  entry.unit = picture.unit;
  // A negative item means the picture has none, and the field stays empty.
  if (picture.item >= 0) entry.item = picture.item;
  entry.offset = picture.offset;
  entry.length = static_cast<std::int64_t>(picture.size);
  entry.crc32 = crc32_of(picture.record, picture.size);
  const RecordSize size = record_size(picture.record, picture.size);
  entry.width = size.width;
  entry.height = size.height;
  return entry;
}

ManifestSkippedUnit describe_skipped_unit(const SkippedUnit& unit) {
  return {std::string(unit.label), unit.unit, std::string(skip_reason(unit.reason))};
}

void measure_archive(const ByteSource& archive, std::uint8_t* buffer, std::size_t buffer_size,
                     ManifestArchive& entry) {
  uLong crc = crc32(0L, Z_NULL, 0);
  std::int64_t offset = 0;
  while (offset < archive.size) {
    const std::size_t got = read_at(archive, offset, buffer, buffer_size);
    // Without this, a read that gives nothing would leave offset unchanged and the loop endless.
    if (got == 0) break;
    crc = crc32(crc, buffer, static_cast<uInt>(got));
    offset += static_cast<std::int64_t>(got);
  }
  entry.size = archive.size;
  entry.crc32 = static_cast<std::uint32_t>(crc);
}
