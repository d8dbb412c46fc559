#include "base/index_block.h"

#include <cstdio>
#include <cstring>

#include "base/big_endian.h"

IndexLoad load_index_block(const std::string& path, IndexBlock& block) {
  IndexLoad load;
  std::memset(block.bytes, 0, sizeof block.bytes);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return load;
  load.opened = true;
  // A file that ends before the block, or a seek that fails, leaves the rest of it zero; the
  // driver decides from bytes_supplied whether the run's table is whole.
  if (std::fseek(file, static_cast<long>(INDEX_BLOCK_OFFSET), SEEK_SET) == 0) {
    load.bytes_supplied =
        static_cast<std::int32_t>(std::fread(block.bytes, 1, sizeof block.bytes, file));
  }
  // A read that fails outright (1ST.BIN is a directory, say) is a file not open to reading; an
  // end of file is not.
  if (std::ferror(file)) load.opened = false;
  std::fclose(file);
  block.bytes[INDEX_FIXUP_OFFSET] = INDEX_FIXUP_VALUE;
  return load;
}

SectorRange sector_range(const IndexBlock& block, std::int32_t p) {
  constexpr auto sector = static_cast<std::int32_t>(SECTOR_SIZE);
  const std::int32_t start =
      static_cast<std::int32_t>(read_be16(block.bytes + p)) * sector;  // at most 65,535 * 2,048
  const std::int32_t end = static_cast<std::int32_t>(read_be16(block.bytes + p + 2)) * sector;
  return {start, end - start};
}
