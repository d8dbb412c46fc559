// What the walkers report of the sample disc: every picture with its name, the bytes of its
// record, where they lie and its position; every skipped unit; the countdown; and the structure
// that a rebuild needs. The disc's own manifest (tools/make_disc) says what is there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "base/big_endian.h"
#include "base/catalogue.h"
#include "base/file_source.h"
#include "base/index_block.h"
#include "base/memory_source.h"
#include "base/run_state.h"
#include "output/naming.h"
#include "support/file_bytes.h"
#include "texts/error_texts.h"
#include "walkers/walk.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Walks the archives of a generated sample disc with a consumer that writes down each callback,
// and compares the result with the disc's manifest. The disc, its manifest and its index block are
// made once per process and shared by the tests, which cut or change only their own copies of an
// archive. One test per kind of walker checks whole archives, another checks archives cut short,
// and the last compares a walk that reads records with one that does not.
struct Found {
  std::string stem;
  std::int64_t offset;
  std::size_t size;
  std::int32_t unit;
  std::int32_t item;
  std::vector<std::uint8_t> head;  // the record's first bytes, to check they are its own
  bool unread = false;             // reported with no bytes
};
// Holds its own copies of the texts, so it can be compared after the walk has ended.
struct Skip {
  std::string label;
  std::string reason;
  std::int32_t unit;
};
// Each list keeps the order of its callbacks; the order between the lists is not recorded.
struct Recording {
  std::vector<std::int32_t> countdown;
  std::vector<Found> pictures;
  std::vector<Skip> skips;
};

// The consumer keeps a bare pointer to `recording`, which must outlive the walk. The lambdas
// capture nothing and reach the recording through `context` alone.
WalkConsumer recording_consumer(Recording& recording) {
  WalkConsumer consumer;
  consumer.context = &recording;
  consumer.unit_begins = [](void* context, std::int32_t countdown) {
    static_cast<Recording*>(context)->countdown.push_back(countdown);
  };
  consumer.picture = [](void* context, const FoundPicture& p) {
    // A null record gives a length of 0, so the copy below is an empty range. A record of 5 bytes
    // gives 5, and one of 600 gives 16.
    const std::size_t head = p.record == nullptr ? 0 : std::min<std::size_t>(p.size, 16);
    static_cast<Recording*>(context)->pictures.push_back(
        {picture_stem(p.prefix, p.number), p.offset, p.size, p.unit, p.item,
         std::vector<std::uint8_t>(p.record, p.record + head), p.record == nullptr});
    return WalkStep::Continue;
  };
  consumer.skipped = [](void* context, const SkippedUnit& unit) {
    static_cast<Recording*>(context)->skips.push_back(
        {std::string(unit.label), std::string(skip_reason(unit.reason)), unit.unit});
  };
  return consumer;
}

// Drops the last four characters: "CHAR000.BMP" gives "CHAR000".
std::string stem_of(const std::string& bmp_name) { return bmp_name.substr(0, bmp_name.size() - 4); }

class WalkStructureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // CTest runs every case in a process of its own, at the same time.
    folder_ = new fs::path(fs::temp_directory_path() /
                           ("walk_structure_sample_" + std::to_string(getpid())));
    // Process ids come round again, so a folder left by an earlier run may have this name.
    fs::remove_all(*folder_);
    const std::string command = std::string(PAK2BMP_MAKE_DISC) + " --manifest " +
                                (*folder_ / "m").string() + " " + (*folder_ / "disc").string() +
                                " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(*folder_ / "m" / "manifest.json");
    manifest_ = new json(json::parse(in));
    index_ = new IndexBlock;
    InputFile file;
    // The walks use the index block in memory, so the file can be closed before the first of them.
    ASSERT_TRUE(open_input_file((*folder_ / "disc" / "1ST.BIN").string(), file));
    (void)load_index_block(file_source(file), *index_);
    close_input_file(file);
  }
  static void TearDownTestSuite() {
    // The folder's path is set before anything in the setup can fail. The other two pointers may
    // still be null, which delete accepts.
    fs::remove_all(*folder_);
    delete folder_;
    delete manifest_;
    delete index_;
  }

  // Walks `bytes` as the archive of `category`.
  static Recording walk(Category category, const std::vector<std::uint8_t>& bytes,
                        ArchiveLayout* layout, bool read_records = true) {
    // These buffers end with the call, so a recording must not point into them; that is why Found
    // copies the bytes it needs.
    std::vector<std::uint8_t> chunk(CHUNK_SIZE), item(ITEM_SIZE);
    const std::span<const std::uint8_t> view(bytes);
    const ByteSource source = memory_source(view);
    Recording recording;
    const WalkStep end = walk_archive(
        {catalogue_row(category), *index_, source, {chunk.data(), item.data()}, read_records},
        recording_consumer(recording), layout);
    // The recording consumer never asks for a stop, so even a damaged archive must be walked to
    // its end.
    EXPECT_EQ(end, WalkStep::Continue);
    return recording;
  }
  static std::vector<std::uint8_t> archive_bytes(const char* name) {
    return read_file(*folder_ / "disc" / name);
  }
  // An unknown name gives a null value, and looking up a key in that throws.
  static const json& category(const char* name) { return (*manifest_)["categories"][name]; }

  // Static because GoogleTest builds a new fixture object for each test, while the disc is made
  // only once.
  static fs::path* folder_;
  static json* manifest_;
  static IndexBlock* index_;
};
fs::path* WalkStructureTest::folder_ = nullptr;
json* WalkStructureTest::manifest_ = nullptr;
IndexBlock* WalkStructureTest::index_ = nullptr;

TEST_F(WalkStructureTest, SectorTableReportsEveryRangeAsOnePicture) {
  for (const auto& [name, cat] :
       {std::pair{"BGCG", Category::BGCG}, {"EVENTCG", Category::EVENTCG}}) {
    const std::vector<std::uint8_t> bytes = archive_bytes((std::string(name) + ".PAK").c_str());
    ArchiveLayout layout;
    const Recording r = walk(cat, bytes, &layout);
    const json& ranges = category(name)["ranges"];
    const json& outputs = category(name)["outputs"];
    ASSERT_EQ(r.pictures.size(), ranges.size()) << name;
    ASSERT_EQ(layout.ranges.size(), ranges.size());
    EXPECT_EQ(json(r.countdown), category(name)["countdown"]);
    EXPECT_TRUE(r.skips.empty());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      const Found& p = r.pictures[i];
      const std::int64_t start = ranges[i]["start_sector"].get<std::int64_t>() * SECTOR_SIZE;
      const std::int64_t end = ranges[i]["end_sector"].get<std::int64_t>() * SECTOR_SIZE;
      EXPECT_EQ(p.stem, stem_of(outputs[i]["name"])) << i;
      EXPECT_EQ(p.offset, start) << i;
      // The range's length, cut at the archive's end. With sectors of 2048 bytes, sectors 10 to 13
      // start at 20480 and span 6144 bytes; an archive of 25000 bytes leaves 4520 of them.
      EXPECT_EQ(p.size, static_cast<std::size_t>(std::min<std::int64_t>(
                            end - start, static_cast<std::int64_t>(bytes.size()) - start)))
          << i;
      // A range ends on a sector boundary, so it may be longer than the record in it.
      EXPECT_GE(p.size, ranges[i]["record_size"].get<std::size_t>()) << i;
      EXPECT_TRUE(std::equal(p.head.begin(), p.head.end(), bytes.begin() + p.offset)) << i;
      EXPECT_EQ(p.unit, static_cast<std::int32_t>(i));
      // A range is one picture and has no items to number.
      EXPECT_EQ(p.item, -1);
      EXPECT_EQ(layout.ranges[i].start, start);
      // The layout keeps the length the table claims, not cut; only bytes_read is cut at the
      // archive's end.
      EXPECT_EQ(layout.ranges[i].length, end - start);
      EXPECT_EQ(layout.ranges[i].bytes_read, p.size);
    }
  }
}

TEST_F(WalkStructureTest, BundlesReportTheirPictureItemsWithBundleAndEntry) {
  for (const auto& [name, cat] : {std::pair{"CHARCG", Category::CHARCG},
                                  {"PORT", Category::PORT},
                                  {"TELOPCG", Category::TELOPCG}}) {
    const std::vector<std::uint8_t> bytes = archive_bytes((std::string(name) + ".PAK").c_str());
    ArchiveLayout layout;
    const Recording r = walk(cat, bytes, &layout);
    const json& bundles = category(name)["bundles"];
    EXPECT_EQ(json(r.countdown), category(name)["countdown"]) << name;
    EXPECT_TRUE(r.skips.empty());
    ASSERT_EQ(layout.bundles.size(), bundles.size());
    // Counts the reported pictures across all bundles of the archive, while `k` starts again in
    // each bundle.
    std::size_t next = 0;
    for (std::size_t b = 0; b < bundles.size(); ++b) {
      const json& items = bundles[b]["items"];
      const std::int64_t start = bundles[b]["start_sector"].get<std::int64_t>() * SECTOR_SIZE;
      EXPECT_EQ(layout.ranges[b].start, start);
      ASSERT_TRUE(layout.bundles[b].has_header);
      ASSERT_EQ(layout.bundles[b].entries.size(), items.size()) << name << " bundle " << b;
      for (std::size_t k = 0; k < items.size(); ++k) {
        const std::uint8_t* entry = layout.bundles[b].entries[k].data();
        // An entry holds its offset in bytes 1 to 3 and its size in bytes 5 to 7, high byte first:
        // 00 00 08 00 00 00 02 58 is offset 2048, size 600.
        EXPECT_EQ(read_be24(entry + 1), items[k]["offset"].get<std::uint32_t>());
        EXPECT_EQ(read_be24(entry + 5), items[k]["size"].get<std::uint32_t>());
        // The layout was checked first because it lists these entries too.
        if (items[k]["name"].is_null()) continue;  // not a picture: not reported
        ASSERT_LT(next, r.pictures.size());
        const Found& p = r.pictures[next++];
        EXPECT_EQ(p.stem, stem_of(items[k]["name"]));
        EXPECT_EQ(p.offset, start + items[k]["offset"].get<std::int64_t>());
        EXPECT_EQ(p.size, items[k]["size"].get<std::size_t>());
        EXPECT_TRUE(std::equal(p.head.begin(), p.head.end(), bytes.begin() + p.offset));
        EXPECT_EQ(p.unit, static_cast<std::int32_t>(b));
        // The entry's place in its bundle, not a count of pictures: if entry 0 is no picture, the
        // first one reported has item 1.
        EXPECT_EQ(p.item, static_cast<std::int32_t>(k));
      }
    }
    // The check inside the loop finds a missing picture; this one finds a picture too many.
    EXPECT_EQ(next, r.pictures.size()) << name;
  }
}

TEST_F(WalkStructureTest, DirectoryReportsEveryEntryByItsName) {
  const std::vector<std::uint8_t> bytes = archive_bytes("SSCG.PAK");
  ArchiveLayout layout;
  const Recording r = walk(Category::SSCG, bytes, &layout);
  const json& entries = category("SSCG")["entries"];
  ASSERT_EQ(r.pictures.size(), entries.size());
  ASSERT_EQ(layout.directory.entries.size(), entries.size());
  EXPECT_EQ(json(r.countdown), category("SSCG")["countdown"]);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Found& p = r.pictures[i];
    EXPECT_EQ(p.stem, stem_of(entries[i]["name"])) << i;
    EXPECT_EQ(p.offset, entries[i]["start_sector"].get<std::int64_t>() * SECTOR_SIZE);
    EXPECT_EQ(p.size, entries[i]["size"].get<std::size_t>());
    EXPECT_EQ(p.unit, static_cast<std::int32_t>(i));
    // The start sector is in bytes 2 and 3, high byte first: 01 2C is sector 300, at byte 614400.
    EXPECT_EQ(read_be16(layout.directory.entries[i].data() + 2),
              entries[i]["start_sector"].get<std::uint32_t>());
  }
}

TEST_F(WalkStructureTest, DamagedArchivesReportTheirSkippedUnitsAndCutRecords) {
  // CHARCG cut in the middle of its fifth bundle: that bundle's items are clipped to the bytes
  // that remain, and every later bundle has no item count.
  const json& bundles = category("CHARCG")["bundles"];
  std::vector<std::uint8_t> charcg = archive_bytes("CHARCG.PAK");
  // The 100 bytes left must hold the fifth bundle's whole entry list, or it would be skipped as
  // well: 4 bytes of header and room for 12 entries of 8 bytes.
  const std::size_t cut = bundles[4]["start_sector"].get<std::size_t>() * SECTOR_SIZE + 100;
  charcg.resize(cut);
  const Recording r = walk(Category::CHARCG, charcg, nullptr);
  std::size_t empty_bundles = 0;
  for (std::size_t b = 5; b < bundles.size(); ++b) ++empty_bundles;
  ASSERT_EQ(r.skips.size(), empty_bundles);
  EXPECT_EQ(r.skips[0].label, "CHARCG bundle 5");
  EXPECT_EQ(r.skips[0].reason, "bundle holds no item count");
  EXPECT_EQ(r.skips[0].unit, 5);
  for (const Found& p : r.pictures) EXPECT_LE(p.offset + static_cast<std::int64_t>(p.size), cut);
  EXPECT_EQ(r.countdown.size(), bundles.size()) << "every bundle still begins";

  // SSCG cut inside its directory: the entries that were read are reported, then the unit.
  std::vector<std::uint8_t> sscg = archive_bytes("SSCG.PAK");
  // 86 bytes: the 4-byte header, three whole entries of 24 bytes and 10 bytes of a fourth.
  sscg.resize(4 + 24 * 3 + 10);
  const Recording d = walk(Category::SSCG, sscg, nullptr);
  EXPECT_EQ(d.pictures.size(), 3u);
  for (const Found& p : d.pictures) EXPECT_EQ(p.size, 0u) << "the records lie past the end";
  ASSERT_EQ(d.skips.size(), 1u);
  EXPECT_EQ(d.skips[0].label, "SSCG directory");
  EXPECT_EQ(d.skips[0].reason, "directory reaches past the archive");
}

}  // namespace

// A walk for where the records lie only (pack's) must find exactly what a reading walk finds,
// also where the archive ends early; only the bundle walker, which reads its bundles to go on,
// still hands over bytes.
TEST_F(WalkStructureTest, AWalkThatReadsNoRecordsFindsTheSameRecords) {
  const struct {
    const char* file;
    Category category;
    bool bytes_handed_over;
  } archives[] = {
      {"BGCG.PAK", Category::BGCG, false},      {"EVENTCG.PAK", Category::EVENTCG, false},
      {"CHARCG.PAK", Category::CHARCG, true},   {"PORT.PAK", Category::PORT, true},
      {"TELOPCG.PAK", Category::TELOPCG, true}, {"SSCG.PAK", Category::SSCG, false}};
  for (const auto& a : archives) {
    const std::vector<std::uint8_t> whole = archive_bytes(a.file);
    // Whole, cut inside a record of the middle, and cut a little after the start.
    for (const std::size_t size : {whole.size(), whole.size() / 2 + 1000, std::size_t{3000}}) {
      // The fixed cut needs every archive to be at least 3000 bytes long.
      const std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + size);
      ArchiveLayout read_layout;
      ArchiveLayout unread_layout;
      const Recording read = walk(a.category, bytes, &read_layout, true);
      const Recording unread = walk(a.category, bytes, &unread_layout, false);
      SCOPED_TRACE(std::string(a.file) + " of " + std::to_string(size) + " bytes");
      // A cut archive may hold no picture at all, but a whole one must, or the comparisons below
      // would pass with nothing compared.
      ASSERT_FALSE(read.pictures.empty() && size == whole.size());
      ASSERT_EQ(unread.pictures.size(), read.pictures.size());
      for (std::size_t i = 0; i < read.pictures.size(); ++i) {
        const Found& r = read.pictures[i];
        const Found& u = unread.pictures[i];
        EXPECT_EQ(std::tie(u.stem, u.offset, u.size, u.unit, u.item),
                  std::tie(r.stem, r.offset, r.size, r.unit, r.item))
            << i;
        // A reading walk hands over a pointer even where the cut leaves a record no bytes.
        EXPECT_FALSE(r.unread);
        EXPECT_EQ(u.unread, !a.bytes_handed_over) << i;
        if (a.bytes_handed_over) {
          EXPECT_EQ(u.head, r.head) << i;
        }
      }
      EXPECT_EQ(unread.countdown, read.countdown);
      ASSERT_EQ(unread.skips.size(), read.skips.size());
      for (std::size_t i = 0; i < read.skips.size(); ++i) {
        EXPECT_EQ(std::tie(unread.skips[i].label, unread.skips[i].reason, unread.skips[i].unit),
                  std::tie(read.skips[i].label, read.skips[i].reason, read.skips[i].unit));
      }
      ASSERT_EQ(unread_layout.ranges.size(), read_layout.ranges.size());
      for (std::size_t i = 0; i < read_layout.ranges.size(); ++i) {
        // Without reading, the walk must still arrive at the number of bytes that a read would
        // have brought.
        EXPECT_EQ(unread_layout.ranges[i].bytes_read, read_layout.ranges[i].bytes_read) << i;
        EXPECT_EQ(unread_layout.ranges[i].start, read_layout.ranges[i].start) << i;
      }
      // The directory itself is loaded in both walks, since the records are found through it.
      EXPECT_EQ(unread_layout.directory.entries, read_layout.directory.entries);
    }
  }
}
