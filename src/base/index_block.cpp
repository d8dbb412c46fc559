#include "base/index_block.h"

#include <cstring>

#include "base/big_endian.h"
#include "base/file_source.h"

std::int32_t load_index_block(const ByteSource& source, IndexBlock& block) {
  // A file that ends before the block leaves the rest of it zero; the driver decides from the
  // bytes supplied whether the run's table is whole.
  std::memset(block.bytes, 0, sizeof block.bytes);
  const std::size_t supplied = read_at(source, INDEX_BLOCK_OFFSET, block.bytes, sizeof block.bytes);
  block.bytes[INDEX_FIXUP_OFFSET] = INDEX_FIXUP_VALUE;
  return static_cast<std::int32_t>(supplied);
}

IndexLoad load_index_block(const std::string& path, IndexBlock& block) {
  IndexLoad load;
  InputFile file;
  // A 1ST.BIN that is missing, unreadable or no regular file (a folder, a FIFO) is not there.
  load.opened = open_input_file(path, file);
  if (!load.opened) {
    std::memset(block.bytes, 0, sizeof block.bytes);
    block.bytes[INDEX_FIXUP_OFFSET] = INDEX_FIXUP_VALUE;
    return load;
  }
  load.bytes_supplied = load_index_block(file_source(file), block);
  close_input_file(file);
  return load;
}

SectorRange sector_range(const IndexBlock& block, std::int32_t p) {
  constexpr auto sector = static_cast<std::int32_t>(SECTOR_SIZE);
  const std::int32_t start =
      static_cast<std::int32_t>(read_be16(block.bytes + p)) * sector;  // at most 65,535 * 2,048
  const std::int32_t end = static_cast<std::int32_t>(read_be16(block.bytes + p + 2)) * sector;
  return {start, end - start};
}
