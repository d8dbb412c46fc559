// SSCG: the archive begins with its own directory, which names every picture.
//
// The directory, the archive's first DIRECTORY_SIZE bytes (big-endian):
//
//   offset 0        2 bytes   not read
//   offset 2        2 bytes   entry count n
//   offset 4+24i   24 bytes   entry i:  +0 2 bytes not read   +2 2 bytes start sector
//                                       +4 1 byte not read    +5 3 bytes record size
//                                       +8 16 bytes name, up to its first "."
#include <algorithm>
#include <string>

#include "base/index_block.h"
#include "base/messages.h"
#include "platform/files.h"
#include "walkers/archive_reader.h"
#include "walkers/convert_picture.h"
#include "walkers/sscg_name.h"
#include "walkers/walkers.h"

namespace {

constexpr std::size_t DIRECTORY_SIZE = 1280;  // room for 53 entries
constexpr std::size_t DIRECTORY_HEADER_SIZE = 4;
constexpr std::size_t DIRECTORY_ENTRY_SIZE = 24;
constexpr std::size_t NAME_FIELD_OFFSET = 8;
static_assert(DIRECTORY_SIZE <= ITEM_SIZE, "the directory lives in the item buffer");

}  // namespace

WalkOutcome walk_directory(RunState& state) {
  WalkOutcome outcome;
  // The driver leaves the archive at its first byte. The directory stays in the item buffer
  // for the whole walk; pictures go through the chunk buffer.
  const std::size_t bytes = std::fread(state.item, 1, DIRECTORY_SIZE, state.archive);
  if (bytes < DIRECTORY_HEADER_SIZE) {
    print_skipped(SKIP_UNIT_SSCG_DIRECTORY, SKIP_NO_ENTRY_COUNT);
    ++outcome.skipped;
    return outcome;
  }
  const std::size_t count = read_be16(state.item + 2);
  const std::size_t entries_read = (bytes - DIRECTORY_HEADER_SIZE) / DIRECTORY_ENTRY_SIZE;
  const std::size_t usable = std::min(count, entries_read);

  for (std::size_t i = 0; i < usable; ++i) {
    // Counts down the entries that can be read, so that it ends at 0 also when the count
    // claims more.
    print_countdown(static_cast<std::int32_t>(usable - i - 1));
    const std::uint8_t* entry = state.item + DIRECTORY_HEADER_SIZE + DIRECTORY_ENTRY_SIZE * i;
    const std::int64_t start = std::int64_t{read_be16(entry + 2)} * SECTOR_SIZE;
    const std::size_t read =
        read_range(state.archive, start, read_be24(entry + 5), state.chunk, CHUNK_SIZE);
    const std::string name = file_name_from_sjis(sscg_output_name(entry + NAME_FIELD_OFFSET));
    outcome.failure = convert_picture(state, state.chunk, read, name, -1, outcome.skipped);
    if (outcome.failure) return outcome;
  }
  if (count > entries_read) {
    const bool beyond_directory =
        DIRECTORY_HEADER_SIZE + DIRECTORY_ENTRY_SIZE * count > DIRECTORY_SIZE;
    print_skipped(SKIP_UNIT_SSCG_DIRECTORY,
                  beyond_directory ? SKIP_ENTRIES_PAST_DIRECTORY : SKIP_DIRECTORY_PAST_ARCHIVE);
    ++outcome.skipped;
  }
  return outcome;
}
