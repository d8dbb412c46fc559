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
#include "disc_kit/disc_files.h"
#include "disc_kit/pictures.h"
#include "walkers/sector_table_format.h"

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
  if (first_bin.size() < FIRST_BIN_SIZE) first_bin.resize(FIRST_BIN_SIZE, 0);
  std::uint32_t seed = 1;
  for (const Category category : {Category::BGCG, Category::EVENTCG}) {
    const CatalogueRow& row = catalogue_row(category);
    std::vector<std::uint8_t> archive;
    std::vector<std::uint32_t> sectors;
    for (std::int32_t p = row.table_first; p < row.table_end; p += TABLE_ENTRY_SIZE) {
      const std::vector<std::uint8_t> record =
          encode_picture(make_picture(kind, width, height, seed++));
      if (record.size() > CHUNK_SIZE) {
        std::fprintf(stderr, "a picture takes more than the chunk buffer\n");
        return 1;
      }
      sectors.push_back(append_in_sectors(archive, record));
    }
    sectors.push_back(static_cast<std::uint32_t>(archive.size() / SECTOR_SIZE));  // the closing
    if (sectors.back() > 0xFFFF) {
      std::fprintf(stderr, "%s.PAK would pass sector 65,535\n", row.base_name.data());
      return 1;
    }
    if (!write_sector_table(first_bin, row, sectors) ||
        !write_file(dir + std::string(row.base_name) + ".PAK", archive.data(), archive.size())) {
      return 1;
    }
    std::printf("%s.PAK: %d pictures, %zu bytes\n", row.base_name.data(),
                (row.table_end - row.table_first) / 2, archive.size());
  }
  if (!write_file(dir + "1ST.BIN", first_bin.data(), first_bin.size())) return 1;
  return 0;
}
