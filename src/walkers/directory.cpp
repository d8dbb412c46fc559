// SSCG: the archive begins with its own directory, which names every picture
// (directory_format.h).
#include <algorithm>
#include <cstring>
#include <string>

#include "base/big_endian.h"
#include "platform/files.h"
#include "walkers/archive_reader.h"
#include "walkers/directory_format.h"
#include "walkers/sscg_name.h"
#include "walkers/walk.h"

namespace {

// Copies the raw header and entries into the layout when the caller wants one. The buffer must
// hold the header and entries_read whole entries; the walk ensures this by checking for a header
// first and passing the clamped count.
void record_directory(ArchiveLayout* layout, const std::uint8_t* directory,
                      std::size_t entries_read) {
  if (layout == nullptr) return;
  DirectoryLayout& recorded = layout->directory;
  recorded.has_header = true;
  std::memcpy(recorded.header.data(), directory, DIRECTORY_HEADER_SIZE);
  recorded.entries.resize(entries_read);
  for (std::size_t i = 0; i < entries_read; ++i) {
    std::memcpy(recorded.entries[i].data(), directory + directory_entry_offset(i),
                DIRECTORY_ENTRY_SIZE);
  }
}

}  // namespace

WalkStep walk_directory(const WalkInput& input, const WalkConsumer& consumer,
                        ArchiveLayout* layout) {
  // The directory stays in the item buffer for the whole walk; pictures go through the chunk
  // buffer.
  std::uint8_t* const directory = input.buffers.item;
  const std::size_t bytes = read_at(input.archive, 0, directory, DIRECTORY_SIZE);
  if (bytes < DIRECTORY_HEADER_SIZE) {
    consumer.skipped(consumer.context, {SSCG_DIRECTORY_LABEL, ErrorCode::NoEntryCount, -1});
    return WalkStep::Continue;
  }
  const std::size_t count = read_be16(directory + DIRECTORY_COUNT_FIELD);
  // Only whole entries count: a full read of 1,280 bytes gives (1280 - 4) / 24 = 53, and the 4
  // bytes left over are ignored.
  const std::size_t entries_read = (bytes - DIRECTORY_HEADER_SIZE) / DIRECTORY_ENTRY_SIZE;
  const std::size_t usable = std::min(count, entries_read);
  record_directory(layout, directory, usable);

  for (std::size_t i = 0; i < usable; ++i) {
    // Counts down the entries that can be read, so that it ends at 0 also when the count
    // claims more.
    consumer.unit_begins(consumer.context, static_cast<std::int32_t>(usable - i - 1));
    const std::uint8_t* entry = directory + directory_entry_offset(i);
    const std::int64_t start = std::int64_t{read_be16(entry + DIRECTORY_START_FIELD)} * SECTOR_SIZE;
    // Each record read overwrites the one before it in the chunk buffer, so a consumer must use or
    // copy the bytes before its picture call returns.
    const std::size_t read = read_or_measure_range(input.read_records, input.archive, start,
                                                   read_be24(entry + DIRECTORY_RECORD_SIZE_FIELD),
                                                   input.buffers.chunk, CHUNK_SIZE);
    const std::string name = file_name_from_sjis(sscg_output_name(entry + DIRECTORY_NAME_FIELD));
    // The picture goes by its name, so its number is -1. When records are only measured there is
    // no data pointer, and the size is the computed extent.
    const FoundPicture picture{name, -1,    input.read_records ? input.buffers.chunk : nullptr,
                               read, start, static_cast<std::int32_t>(i),
                               -1};
    if (consumer.picture(consumer.context, picture) == WalkStep::Stop) return WalkStep::Stop;
  }
  // Reported after the loop, so the entries that could be read are delivered first; a consumer
  // that stops the walk never gets this report.
  if (count > entries_read) {
    // Tells a count too large for the directory from an archive that ends early. A count of 54
    // needs 4 + 24 * 54 = 1,300 bytes, past the 1,280 allowed; a count of 50 needs 1,204, so
    // falling short there means the read ended early.
    const bool beyond_directory = directory_entry_offset(count) > DIRECTORY_SIZE;
    consumer.skipped(
        consumer.context,
        {SSCG_DIRECTORY_LABEL,
         beyond_directory ? ErrorCode::EntriesPastDirectory : ErrorCode::DirectoryPastArchive, -1});
  }
  return WalkStep::Continue;
}
