// The walkers at the limits of what an archive can claim, on real files, with the run's own
// buffers (exactly their sizes, so a sanitizer build catches any access past them): counts far
// beyond the bytes read, items larger than the item buffer, directories cut short. Each walk is
// the classic conversion's, so what it prints and writes is checked too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/big_endian.h"
#include "base/catalogue.h"
#include "base/file_source.h"
#include "base/index_block.h"
#include "base/run_state.h"
#include "commands/classic/classic_consumer.h"
#include "walkers/walk.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// One bundle: the sector table at block offsets 0 (first) and 2 (closing entry).
constexpr CatalogueRow ONE_BUNDLE{"CHARCG", WalkerKind::Bundle, 0, 2, "CHAR", 4096};
const CatalogueRow& DIRECTORY_ROW = catalogue_row(Category::SSCG);

struct LimitCase {
  const char* name;
  const CatalogueRow* row;
  std::uint16_t table_end;  // the closing entry's sector; the first is 0
  std::function<Bytes()> archive;
  std::function<std::string()> printed;
  std::int32_t skipped;
};

std::string directory_countdown_of_truncated_entries() {
  std::string want;
  for (int i = 52; i >= 0; --i) {
    char value[8];
    std::snprintf(value, sizeof value, "%3d\r", i);
    want += std::string(value) + "N.BMP: skipped (picture record is truncated)\n";
  }
  return want + "SSCG directory: skipped (entries reach past the directory)\n";
}

const LimitCase LIMIT_CASES[] = {
    // 240 sectors, the most the chunk buffer holds, and a count of 65,535 entries, which would
    // reach far past it. The 61,439 entries that were read all have size 0.
    {"LargestCountInTheLargestBundleStopsAtTheBytesRead", &ONE_BUNDLE, 240,
     [] {
       Bytes bundle(CHUNK_SIZE, 0);
       bundle[2] = bundle[3] = 0xFF;
       return bundle;
     },
     [] { return std::string("  0\rCHARCG bundle 0: skipped (entries reach past the bundle)\n"); },
     1},
    // A range of 1,000 sectors whose count would fit only if all of it were read: the entries
    // behind the first 491,520 bytes are not looked at.
    {"RangeLongerThanTheChunkBufferReadsOnlyWhatFits", &ONE_BUNDLE, 1000,
     [] {
       Bytes bundle(1000 * SECTOR_SIZE, 0);
       const std::size_t claimed = (CHUNK_SIZE - 4) / 8 + 1;  // one entry more than was read
       write_be16(&bundle[2], static_cast<std::uint32_t>(claimed));
       return bundle;
     },
     [] { return std::string("  0\rCHARCG bundle 0: skipped (entries reach past the bundle)\n"); },
     1},
    // The one entry says: offset 0, size 0xFFFFFF. What reaches the decoder is the bundle's
    // first 114,688 bytes, whose first field gives a width of 0.
    {"ItemLargerThanTheItemBufferIsCutToIt", &ONE_BUNDLE, 240,
     [] {
       Bytes bundle(CHUNK_SIZE, 0x11);
       bundle[0] = bundle[1] = 0;
       bundle[2] = 0;
       bundle[3] = 1;
       const std::uint8_t entry[8] = {0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF};
       std::copy(entry, entry + 8, bundle.begin() + 4);
       return bundle;
     },
     [] { return std::string("  0\rCHAR000.BMP: skipped (picture has zero width)\n"); }, 1},
    // A directory of exactly 1,280 bytes whose count claims 65,535 entries: the 53 that fit are
    // handled (each names sector 0 with size 0, so nothing decodes), then the rest is one unit.
    {"DirectoryCountBeyondItsRoom", &DIRECTORY_ROW, 0,
     [] {
       Bytes archive(1280, 0);
       archive[2] = archive[3] = 0xFF;
       for (std::size_t i = 0; i < 53; ++i) archive[4 + 24 * i + 8] = 'N';
       return archive;
     },
     directory_countdown_of_truncated_entries, 54},
};

class WalkerLimitsTest : public ::testing::TestWithParam<LimitCase> {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / (std::string("walkers_limits_") + GetParam().name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ASSERT_TRUE(allocate_buffers(state_));
    std::fill(state_.index->bytes, state_.index->bytes + INDEX_BLOCK_SIZE, 0);
    state_.output_dir = folder_.string() + "/";
  }
  void TearDown() override {
    close_input_file(archive_);
    release_buffers(state_);
    fs::remove_all(folder_);
  }

  void open_archive(const Bytes& bytes) {
    const fs::path path = folder_ / "archive.pak";
    std::FILE* out = std::fopen(path.string().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    ASSERT_TRUE(open_input_file(path.string(), archive_));
  }

  void set_table(std::uint16_t end) { write_be16(state_.index->bytes + 2, end); }

  std::size_t bitmaps() const {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      n += entry.path().extension() == ".BMP";
    }
    return n;
  }

  RunState state_;
  InputFile archive_;
  fs::path folder_;
};

TEST_P(WalkerLimitsTest, StaysWithinWhatWasReadAndSaysWhatItSkipped) {
  const LimitCase& c = GetParam();
  open_archive(c.archive());
  set_table(c.table_end);
  const ByteSource source = file_source(archive_);
  ClassicConversion conversion{&state_};

  testing::internal::CaptureStdout();
  const WalkStep end = walk_archive({*c.row, *state_.index, source, {state_.chunk, state_.item}},
                                    classic_consumer(conversion));
  const std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(end, WalkStep::Continue);
  EXPECT_EQ(conversion.skipped, c.skipped);
  EXPECT_EQ(out, c.printed());
  EXPECT_EQ(bitmaps(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Limits, WalkerLimitsTest, ::testing::ValuesIn(LIMIT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
