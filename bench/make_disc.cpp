// Writes the sector-table archives of a synthetic disc for the whole-run benchmark: BGCG.PAK
// (962 pictures) and EVENTCG.PAK (348 pictures), photograph-like and 640 x 240 by default, and
// the 1ST.BIN whose sector tables index them. Each picture takes whole sectors of its own. When
// the directory already holds a 1ST.BIN (from tools/make_disc, say), only the two tables are
// replaced in it, so the other categories of that disc stay as they are.
//
// Usage: pak2bmp_make_disc OUTPUT_DIR [WIDTH HEIGHT [KIND]]   (KIND: photo, flat or noise)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/big_endian.h"
#include "base/catalogue.h"
#include "base/index_block.h"
#include "codec/encoder.h"
#include "pictures.h"

namespace {

// The bytes of the file at `path`, or none.
std::vector<std::uint8_t> read_file(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  std::uint8_t block[65536];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) {
    bytes.insert(bytes.end(), block, block + got);
  }
  std::fclose(file);
  return bytes;
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR [WIDTH HEIGHT [photo|flat|noise]]\n", argv[0]);
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  const std::int32_t width = argc >= 4 ? std::atoi(argv[2]) : BENCH_WIDTH;
  const std::int32_t height = argc >= 4 ? std::atoi(argv[3]) : BENCH_HEIGHT;
  PictureKind kind = PictureKind::Photo;
  if (argc == 5) {
    const std::string_view name = argv[4];
    kind = name == "flat"    ? PictureKind::Flat
           : name == "noise" ? PictureKind::Noise
                             : PictureKind::Photo;
  }

  std::vector<std::uint8_t> first_bin = read_file(dir + "1ST.BIN");
  if (first_bin.size() < INDEX_BLOCK_OFFSET + INDEX_BLOCK_SIZE) {
    first_bin.resize(INDEX_BLOCK_OFFSET + INDEX_BLOCK_SIZE, 0);
  }
  std::uint32_t seed = 1;
  for (const Category category : {Category::BGCG, Category::EVENTCG}) {
    const CatalogueRow& row = catalogue_row(category);
    std::vector<std::uint8_t> archive;
    for (std::int32_t p = row.table_first; p <= row.table_end; p += 2) {
      const std::size_t sector = archive.size() / SECTOR_SIZE;
      if (sector > 0xFFFF) {
        std::fprintf(stderr, "%s.PAK would pass sector 65,535\n", row.base_name.data());
        return 1;
      }
      write_be16(first_bin.data() + INDEX_BLOCK_OFFSET + p, static_cast<std::uint32_t>(sector));
      if (p == row.table_end) break;  // the closing entry only ends the last range
      const std::vector<std::uint8_t> record =
          encode_image(make_picture(kind, width, height, seed++));
      if (record.size() > CHUNK_SIZE) {
        std::fprintf(stderr, "a picture takes more than the chunk buffer\n");
        return 1;
      }
      archive.insert(archive.end(), record.begin(), record.end());
      archive.resize((archive.size() + SECTOR_SIZE - 1) / SECTOR_SIZE * SECTOR_SIZE, 0);
    }
    if (!write_file(dir + std::string(row.base_name) + ".PAK", archive)) {
      std::fprintf(stderr, "cannot write %s.PAK\n", row.base_name.data());
      return 1;
    }
    std::printf("%s.PAK: %d pictures, %zu bytes\n", row.base_name.data(),
                (row.table_end - row.table_first) / 2, archive.size());
  }
  if (!write_file(dir + "1ST.BIN", first_bin)) {
    std::fprintf(stderr, "cannot write 1ST.BIN\n");
    return 1;
  }
  return 0;
}
