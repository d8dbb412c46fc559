// One walk of an archive, many uses. A walker finds the units of an archive (sector ranges,
// bundles, directory entries) and the picture records in them, and reports each to a consumer:
// the classic conversion decodes and writes, `list` prints, `extract` hands the records to its
// workers, `pack` notes where they lie. The walker decodes nothing and writes nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_source.h"
#include "base/catalogue.h"
#include "base/error.h"
#include "base/index_block.h"
#include "base/run_state.h"  // the buffer sizes
#include "walkers/bundle_format.h"
#include "walkers/directory_format.h"

// A picture record as found.
struct FoundPicture {
  // The picture's stem is `prefix` followed by the digits of `number` (see picture_stem); for an
  // SSCG entry `prefix` is the name from the directory and `number` is -1.
  std::string_view prefix;
  std::int32_t number;
  const std::uint8_t* record;  // its bytes as read; valid only during the call (see read_records)
  std::size_t size;
  std::int64_t offset;  // where those bytes begin in the archive
  std::int32_t unit;    // the range index (sector table), the bundle index or the entry index
  std::int32_t item;    // the item's entry index within its bundle; -1 for the other walkers
};

// A unit that gave no picture: its label (see below) and why, one of the walkers' codes of
// Severity::Skipped.
struct SkippedUnit {
  std::string_view label;
  ErrorCode reason;
  std::int32_t unit;
};

// The labels of skipped units: "SSCG directory", and "<base name> bundle <position>", the
// position counted from 0, such as "CHARCG bundle 3".
extern const std::string_view SSCG_DIRECTORY_LABEL;
[[nodiscard]] std::string bundle_label(std::string_view base_name, std::int32_t position);

// Whether the walk goes on after a picture.
enum class WalkStep : std::uint8_t { Continue, Stop };

// What hears of the walk. `picture` may end the walk at once by returning Stop; a consumer that
// stops for a failure keeps the failure itself.
struct WalkConsumer {
  void* context = nullptr;
  // A unit begins; `countdown` is the number of units still to come after it.
  void (*unit_begins)(void* context, std::int32_t countdown) = nullptr;
  WalkStep (*picture)(void* context, const FoundPicture& picture) = nullptr;
  void (*skipped)(void* context, const SkippedUnit& unit) = nullptr;
};

// The structure the walk found, as stored, so that an archive can be rebuilt from it.
struct RangeLayout {
  std::int32_t table_offset;  // of its first entry in the index block
  std::int32_t start;         // in bytes, as the table gives it
  std::int32_t length;        // in bytes; negative when the table goes down
  std::size_t bytes_read;     // what the archive gave of it (at most a chunk)
};
struct BundleLayout {
  bool has_header = false;  // false when the bundle was too short for its item count
  std::array<std::uint8_t, BUNDLE_HEADER_SIZE> header{};
  std::vector<std::array<std::uint8_t, BUNDLE_ENTRY_SIZE>> entries;  // those that were read
};
struct DirectoryLayout {
  bool has_header = false;
  std::array<std::uint8_t, DIRECTORY_HEADER_SIZE> header{};
  std::vector<std::array<std::uint8_t, DIRECTORY_ENTRY_SIZE>> entries;  // those that were read
};
struct ArchiveLayout {
  WalkerKind walker = WalkerKind::SectorTable;
  std::vector<RangeLayout> ranges;    // sector table and bundle walkers, in table order
  std::vector<BundleLayout> bundles;  // bundle walker: one for each range
  DirectoryLayout directory;          // directory walker
};

// The two buffers a walk reads into: CHUNK_SIZE and ITEM_SIZE bytes (base/run_state.h).
struct WalkBuffers {
  std::uint8_t* chunk;
  std::uint8_t* item;
};

// What a walk is over: the category's row, the index block (the directory walker reads none of
// it) and the archive.
struct WalkInput {
  const CatalogueRow& row;
  const IndexBlock& index;
  const ByteSource& archive;
  WalkBuffers buffers;
  // False for a walk that wants only where the records lie: the walkers that need none of a
  // record's bytes to go on (sector table, directory) then read none, and report `record` null
  // with the size a read would give from a source that reads whole. The bundle walker reads its
  // bundles as always.
  bool read_records = true;
};

// Walks the archive by its category's walker. Fills `layout` when one is given (the classic run
// gives none, and then the walk allocates nothing). Returns Stop when the consumer stopped it.
WalkStep walk_archive(const WalkInput& input, const WalkConsumer& consumer,
                      ArchiveLayout* layout = nullptr);

// The three walkers, for the callers that know which they want.
// BGCG, EVENTCG: each range of the sector table is one picture.
WalkStep walk_sector_table(const WalkInput& input, const WalkConsumer& consumer,
                           ArchiveLayout* layout);
// CHARCG, PORT, TELOPCG: each range of the sector table is a bundle of pictures.
WalkStep walk_bundles(const WalkInput& input, const WalkConsumer& consumer, ArchiveLayout* layout);
// SSCG: the archive starts with its own directory.
WalkStep walk_directory(const WalkInput& input, const WalkConsumer& consumer,
                        ArchiveLayout* layout);
