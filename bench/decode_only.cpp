// The decode-only time of a sector-table archive: every picture of the category is decoded from
// the archive bytes held in memory, with no file written. With --halve, each picture that the
// half-width true-colour mode converts is also put through expand_and_halve, the work that mode
// adds before its file is written. Prints the fastest and the median time of several passes
// over all pictures, in seconds.
//
// Usage: pak2bmp_decode_only [--halve] 1ST.BIN ARCHIVE CATEGORY [PASSES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "base/catalogue.h"
#include "base/index_block.h"
#include "codec/decoder.h"
#include "output/truecolour.h"
#include "support/run_buffers.h"
#include "walkers/sector_table_format.h"

namespace {

const CatalogueRow* find_sector_table_row(std::string_view base_name) {
  for (const CatalogueRow& row : CATALOGUE) {
    if (row.base_name == base_name && row.walker == WalkerKind::SectorTable) return &row;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const bool halve = argc > 1 && std::string_view(argv[1]) == "--halve";
  if (halve) {
    --argc;
    ++argv;
  }
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr,
                 "usage: pak2bmp_decode_only [--halve] 1ST.BIN ARCHIVE CATEGORY [PASSES]\n");
    return 2;
  }
  const CatalogueRow* row = find_sector_table_row(argv[3]);
  if (row == nullptr) {
    std::fprintf(stderr, "%s is not a sector-table category\n", argv[3]);
    return 2;
  }
  const int passes = argc == 5 ? std::max(1, std::atoi(argv[4])) : 5;

  static IndexBlock index;
  if (!load_index_block(argv[1], index).opened) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  std::ifstream file(argv[2], std::ios::binary);
  const std::vector<std::uint8_t> archive((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());

  RunBuffers buffers;
  buffers.state.truecolour_mode = halve;
  std::vector<double> seconds;
  std::int64_t pictures = 0;
  std::int64_t pixels = 0;
  for (int pass = 0; pass < passes; ++pass) {
    pictures = 0;
    pixels = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::int32_t p = row->table_first; p < row->table_end; p += TABLE_ENTRY_SIZE) {
      const SectorRange range = sector_range(index, p);
      if (range.start < 0 || range.length < 0 ||
          static_cast<std::size_t>(range.start) + range.length > archive.size()) {
        std::fprintf(stderr, "entry %d lies outside the archive\n", p);
        return 1;
      }
      if (decode_picture(buffers.state, archive.data() + range.start,
                         static_cast<std::size_t>(range.length))) {
        ++pictures;
        pixels += std::int64_t{buffers.state.width} * buffers.state.height;
        if (takes_truecolour_path(buffers.state)) expand_and_halve(buffers.state);
      }
    }
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  std::printf("pictures %lld pixels %lld min %.6f median %.6f\n", static_cast<long long>(pictures),
              static_cast<long long>(pixels), seconds.front(), seconds[seconds.size() / 2]);
  return 0;
}
