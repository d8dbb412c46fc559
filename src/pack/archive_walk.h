// One walk of an archive, remembered: every picture record found (its name and where its bytes
// lie) and every skipped unit, with the structure a rebuild needs. The walk reads no record it
// need not read to go on; a record's bytes are read when they are wanted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/index_block.h"
#include "walkers/walk.h"

struct WalkedPicture {
  std::string stem;  // as picture_stem gives it
  std::int32_t unit = 0;
  std::int32_t item = -1;
  std::int64_t offset = 0;  // the record's bytes in the archive, as the walk read them
  std::size_t size = 0;
};

struct WalkedSkip {
  std::string label;
  ErrorCode reason;
  std::int32_t unit = 0;
};

struct WalkedArchive {
  std::vector<WalkedPicture> pictures;
  std::vector<WalkedSkip> skips;
  ArchiveLayout layout;
};

// Walks `archive` as the archive of `row`.
[[nodiscard]] WalkedArchive walk_source(const CatalogueRow& row, const IndexBlock& index,
                                        const ByteSource& archive);
[[nodiscard]] WalkedArchive walk_in_memory(const CatalogueRow& row, const IndexBlock& index,
                                           std::span<const std::uint8_t> archive);

// Reads the bytes of a picture's record into `bytes`; false when they don't all arrive.
[[nodiscard]] bool read_record(const ByteSource& archive, const WalkedPicture& picture,
                               std::vector<std::uint8_t>& bytes);

// The bytes of a picture's record (every walker reads them from the archive as they lie, only
// clipped to what the archive holds).
[[nodiscard]] std::span<const std::uint8_t> record_of(std::span<const std::uint8_t> archive,
                                                      const WalkedPicture& picture);
