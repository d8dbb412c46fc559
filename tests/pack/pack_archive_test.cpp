// Putting edited pictures back into the archives of the small sample disc: what stays byte for
// byte, what moves and how, the PORT closing entry, the limits, and the verification walk.
#include "pack/pack_archive.h"

#include <gtest/gtest.h>

#include "base/big_endian.h"
#include "pack_fixture.h"

namespace {

constexpr std::int64_t S = static_cast<std::int64_t>(SECTOR_SIZE);

// The sector number stored at block offset p of a 1ST.BIN.
std::uint32_t stored_sector(const std::vector<std::uint8_t>& first_bin, std::int32_t p) {
  return read_be16(first_bin.data() + INDEX_BLOCK_OFFSET + p);
}

bool same_bytes(const std::vector<std::uint8_t>& a, std::int64_t a_from,
                const std::vector<std::uint8_t>& b, std::int64_t b_from, std::int64_t count) {
  return a_from + count <= static_cast<std::int64_t>(a.size()) &&
         b_from + count <= static_cast<std::int64_t>(b.size()) &&
         std::equal(a.begin() + a_from, a.begin() + a_from + count, b.begin() + b_from);
}

// Paints a rectangle of the picture in one of the colours it already has.
Rgba with_block(const Picture& picture, std::int32_t x0, std::int32_t y0, std::int32_t w,
                std::int32_t h) {
  Rgba rgba = rgba_of(picture);
  const std::uint8_t* colour = rgba.at(picture.width - 1, picture.height - 1);
  const std::array<std::uint8_t, 4> c{colour[0], colour[1], colour[2], colour[3]};
  for (std::int32_t y = y0; y < y0 + h; ++y) {
    for (std::int32_t x = x0; x < x0 + w; ++x) std::copy(c.begin(), c.end(), rgba.at(x, y));
  }
  return rgba;
}

TEST(PackArchive, PicturesAsExtractedAreUnchangedInEveryArchive) {
  const Sample sample;
  RunBuffers buffers;
  for (const Category c : {Category::BGCG, Category::EVENTCG, Category::CHARCG, Category::PORT,
                           Category::TELOPCG, Category::SSCG}) {
    PackRun run(sample, c);
    std::vector<Rgba> pictures;
    for (std::size_t i = 0; i < run.walked.pictures.size(); ++i) {
      pictures.push_back(rgba_of(run.decoded(i, buffers)));
    }
    std::vector<std::pair<std::size_t, const Rgba*>> edits;
    for (std::size_t i = 0; i < pictures.size(); ++i) edits.emplace_back(i, &pictures[i]);
    run.pack(sample, edits);
    EXPECT_FALSE(run.failure) << run.row.base_name;
    EXPECT_TRUE(run.packed.changed.empty()) << run.row.base_name;
  }
}

TEST(PackArchive, ARecordThatFitsItsSectorsStaysInPlace) {
  const Sample sample;
  RunBuffers buffers;
  PackRun run(sample, Category::BGCG);
  const Picture before = run.decoded(0, buffers);
  const Rgba edited = with_block(before, 10, 10, 40, 20);
  run.pack(sample, {{0, &edited}});
  ASSERT_TRUE(run.succeeded());
  ASSERT_EQ(run.packed.changed.size(), 1u);
  const ChangedPicture& changed = run.packed.changed[0];
  EXPECT_EQ(changed.placement.grown_sectors, 0);
  EXPECT_FALSE(changed.placement.moved);
  EXPECT_LE(changed.colours, 256u);
  EXPECT_TRUE(run.packed.rebuilt.table.empty()) << "no range moved";
  ASSERT_EQ(run.rebuilt().size(), run.original.size());
  const RangeLayout& range = run.walked.layout.ranges[0];
  EXPECT_TRUE(same_bytes(run.rebuilt(), 0, run.original, 0, range.start));
  const std::int64_t end = range.start + range.length;
  EXPECT_TRUE(same_bytes(run.rebuilt(), end, run.original, end,
                         static_cast<std::int64_t>(run.original.size()) - end));
  EXPECT_EQ(run.new_first_bin, sample.first_bin);
  // The palette kept the original's words: only the pixels of the block changed.
  EXPECT_EQ(changed.edited.palette_crc, digest_of(before).palette_crc);
}

TEST(PackArchive, ARecordThatOutgrowsItsRangeMovesEveryLaterRangeAsABlock) {
  const Sample sample;
  PackRun run(sample, Category::BGCG);
  const Rgba edited = noise(320, 180, 7);
  run.pack(sample, {{2, &edited}});
  ASSERT_TRUE(run.succeeded());
  const std::int32_t grown = run.packed.changed[0].placement.grown_sectors;
  ASSERT_GT(grown, 0);
  EXPECT_GT(run.packed.changed[0].size_after, run.packed.changed[0].size_before);
  // Ranges 0 to 2 start where they did; every later entry, the closing one too, moves.
  const CatalogueRow& row = run.row;
  for (std::int32_t p = row.table_first; p <= row.table_end; p += 2) {
    const std::int32_t range = (p - row.table_first) / 2;
    const std::uint32_t before = stored_sector(sample.first_bin, p);
    EXPECT_EQ(stored_sector(run.new_first_bin, p), before + (range > 2 ? grown : 0)) << range;
  }
  const RangeLayout& third = run.walked.layout.ranges[2];
  const std::int64_t end = third.start + third.length;
  EXPECT_TRUE(same_bytes(run.rebuilt(), end + grown * S, run.original, end,
                         static_cast<std::int64_t>(run.original.size()) - end));
  EXPECT_EQ(run.rebuilt().size(), run.original.size() + static_cast<std::size_t>(grown * S));
  // 1ST.BIN changes in those entries only.
  for (std::size_t i = 0; i < sample.first_bin.size(); ++i) {
    const std::int64_t p = static_cast<std::int64_t>(i) - INDEX_BLOCK_OFFSET;
    const bool in_table = p >= row.table_first + 6 && p < row.table_end + 2;
    if (!in_table) {
      ASSERT_EQ(run.new_first_bin[i], sample.first_bin[i]) << i;
    }
  }
}

TEST(PackArchive, ABundleItemThatGrowsLaysItsBundleOutAgainKeepingWhatIsNotRead) {
  const Sample sample;
  PackRun run(sample, Category::TELOPCG);
  const Rgba edited = noise(640, 48, 3);
  run.pack(sample, {{0, &edited}});
  ASSERT_TRUE(run.succeeded());
  const Placement placement = run.packed.changed[0].placement;
  EXPECT_TRUE(placement.moved);
  ASSERT_GT(placement.grown_sectors, 0);
  const RangeLayout& range = run.walked.layout.ranges[0];
  const BundleLayout& bundle = run.walked.layout.bundles[0];
  const std::uint8_t* laid = run.rebuilt().data() + range.start;
  EXPECT_TRUE(std::equal(bundle.header.begin(), bundle.header.end(), laid));
  for (std::size_t k = 0; k < bundle.entries.size(); ++k) {
    const std::uint8_t* entry = laid + BUNDLE_HEADER_SIZE + BUNDLE_ENTRY_SIZE * k;
    EXPECT_EQ(entry[0], bundle.entries[k][0]) << "unread entry byte kept";
    EXPECT_EQ(entry[4], bundle.entries[k][4]) << "unread entry byte kept";
  }
  // The later bundles moved by the growth, with their bytes.
  const RangeLayout& second = run.walked.layout.ranges[1];
  EXPECT_TRUE(same_bytes(run.rebuilt(), second.start + placement.grown_sectors * S, run.original,
                         second.start, second.length));
  EXPECT_EQ(stored_sector(run.new_first_bin, run.row.table_first + 2),
            stored_sector(sample.first_bin, run.row.table_first + 2) +
                static_cast<std::uint32_t>(placement.grown_sectors));
}

TEST(PackArchive, ARecordShorterThanAPictureItemIsPaddedSoThatItStaysAPicture) {
  // The least picture item holds exactly 544 bytes; a new record of 2 x 2 pixels is shorter, and
  // an item of fewer than 544 bytes is no picture to the walker.
  const Sample sample;
  RunBuffers buffers;
  PackRun run(sample, Category::CHARCG);
  const std::size_t least = run.find("CHAR003");
  ASSERT_LT(least, run.walked.pictures.size());
  ASSERT_EQ(run.walked.pictures[least].size, 544u);
  Rgba edited = rgba_of(run.decoded(least, buffers));
  ASSERT_EQ(edited.width * edited.height, 4);
  for (std::int32_t x = 0; x < 2; ++x) {
    std::uint8_t* px = edited.at(x, 1);
    px[0] = static_cast<std::uint8_t>(px[0] ^ 0x80);
  }
  run.pack(sample, {{least, &edited}});
  ASSERT_TRUE(run.succeeded());
  EXPECT_LT(run.packed.changed[0].size_after, 544u);
  EXPECT_EQ(run.packed.changed[0].placement.grown_sectors, 0);
  const WalkedArchive again = walk_in_memory(run.row, run.new_index, run.rebuilt());
  EXPECT_EQ(again.pictures[least].size, 544u);
}

// The converter reads the low byte of the PORT table's closing entry as 100 whatever 1ST.BIN
// stores there (the index fix-up). A PORT bundle whose end moves must therefore end at a sector
// whose number ends in 100, or the converter would cut it short; and storing both bytes of that
// number makes the stored entry say what the converter reads.
TEST(PackArchive, ThePortBundleEndsAtASectorWhoseLowByteIs100AndStoresBothBytes) {
  const Sample sample;
  PackRun run(sample, Category::PORT);
  const Rgba edited = noise(300, 300, 11);  // about 100 kB, more than the bundle's 40 sectors
  run.pack(sample, {{0, &edited}}, {.allow_resize = true});
  ASSERT_TRUE(run.succeeded());
  const std::int32_t closing = run.row.table_end;
  const std::uint32_t end = stored_sector(run.new_first_bin, closing);
  EXPECT_EQ(end & 0xFF, 100u);
  EXPECT_EQ(run.new_first_bin[INDEX_BLOCK_OFFSET + closing + 1], 100) << "the low byte is stored";
  EXPECT_GT(end, 100u);
  EXPECT_EQ(read_be16(run.new_index.bytes + closing), end) << "what is read is what is stored";
  // The padding to sector 356 would make the range longer than a chunk, so the bundle starts
  // later, behind zero sectors, and the range holds just the bundle.
  const std::uint32_t start = stored_sector(run.new_first_bin, run.row.table_first);
  EXPECT_LE((end - start) * SECTOR_SIZE, CHUNK_SIZE);
  EXPECT_EQ(run.rebuilt().size(), end * SECTOR_SIZE);

  // The same bundle at its old start, its end stored as the sector where its bytes end
  // (which doesn't end in 100): the converter reads that end as sector 100 and cuts the bundle.
  const std::int64_t old_start = run.walked.layout.ranges[0].start;
  std::vector<std::uint8_t> naive(run.original.begin(), run.original.begin() + old_start);
  naive.insert(naive.end(), run.rebuilt().begin() + start * S, run.rebuilt().end());
  std::vector<std::uint8_t> naive_first_bin = run.new_first_bin;
  const auto naive_end = static_cast<std::uint32_t>(static_cast<std::int64_t>(naive.size()) / S);
  ASSERT_NE(naive_end & 0xFF, 100u);
  write_be16(naive_first_bin.data() + INDEX_BLOCK_OFFSET + run.row.table_first,
             static_cast<std::uint32_t>(old_start / S));
  write_be16(naive_first_bin.data() + INDEX_BLOCK_OFFSET + closing, naive_end);
  const WalkedArchive laid = walk_in_memory(run.row, run.new_index, run.rebuilt());
  const WalkedArchive cut = walk_in_memory(run.row, Sample::load(naive_first_bin), naive);
  ASSERT_EQ(cut.pictures.size(), laid.pictures.size());
  bool some_cut = false;
  for (std::size_t i = 0; i < cut.pictures.size(); ++i) {
    some_cut = some_cut || cut.pictures[i].size < laid.pictures[i].size;
  }
  EXPECT_TRUE(some_cut);
}

TEST(PackArchive, AGrownSscgRecordMovesTheRecordsBehindItAndKeepsTheNames) {
  const Sample sample;
  PackRun run(sample, Category::SSCG);
  const std::size_t first_record = run.find("Ev_01");  // its record lies first in the archive
  ASSERT_LT(first_record, run.walked.pictures.size());
  const Rgba edited = noise(640, 180, 5);
  run.pack(sample, {{first_record, &edited}});
  ASSERT_TRUE(run.succeeded());
  const std::int32_t grown = run.packed.changed[0].placement.grown_sectors;
  ASSERT_GT(grown, 0);
  const auto& entries = run.walked.layout.directory.entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint8_t* now =
        run.rebuilt().data() + DIRECTORY_HEADER_SIZE + DIRECTORY_ENTRY_SIZE * i;
    const std::uint8_t* was = entries[i].data();
    EXPECT_TRUE(std::equal(was + 8, was + 24, now + 8)) << "name kept, entry " << i;
    EXPECT_EQ(now[0], was[0]);
    EXPECT_EQ(now[1], was[1]);
    EXPECT_EQ(now[4], was[4]);
    const std::uint32_t shift = i == first_record ? 0 : static_cast<std::uint32_t>(grown);
    EXPECT_EQ(read_be16(now + 2), read_be16(was + 2) + shift) << i;
    if (i == first_record) {
      EXPECT_EQ(read_be24(now + 5), run.packed.changed[0].size_after);
    } else {
      EXPECT_EQ(read_be24(now + 5), read_be24(was + 5));
    }
  }
}

TEST(PackArchive, WhenOneRecordOutgrowsItsRangeEveryEditedRangeTakesTheSectorsItNeeds) {
  const Sample sample;
  RunBuffers buffers;
  PackRun run(sample, Category::BGCG);
  // BGCG001 (12 sectors) painted in one colour shrinks to 1; BGCG002 (2 sectors) grows.
  const Picture one = run.decoded(1, buffers);
  const Rgba flat = with_block(one, 0, 0, one.width, one.height);
  const Rgba grown = noise(320, 180, 7);
  const std::vector<std::pair<std::size_t, const Rgba*>> shrink_only = {{1, &flat}};
  run.pack(sample, shrink_only);
  ASSERT_TRUE(run.succeeded());
  EXPECT_EQ(run.packed.changed[0].placement.grown_sectors, 0) << "nothing grew: in place";
  EXPECT_EQ(run.rebuilt().size(), run.original.size());

  run.pack(sample, {{1, &flat}, {2, &grown}});
  ASSERT_TRUE(run.succeeded());
  const std::int32_t shrunk = run.packed.changed[0].placement.grown_sectors;
  const std::int32_t growth = run.packed.changed[1].placement.grown_sectors;
  EXPECT_EQ(shrunk, 1 - 12);
  EXPECT_EQ(growth, static_cast<std::int32_t>(whole_sectors(static_cast<std::int64_t>(
                        run.packed.changed[1].size_after))) -
                        2);
  EXPECT_EQ(static_cast<std::int64_t>(run.rebuilt().size()),
            static_cast<std::int64_t>(run.original.size()) + (shrunk + growth) * S);
  // The ranges: BGCG002 starts 11 sectors earlier, every later one moves by both changes.
  const CatalogueRow& row = run.row;
  for (std::int32_t p = row.table_first; p <= row.table_end; p += 2) {
    const std::int32_t range = (p - row.table_first) / 2;
    const std::int64_t before = stored_sector(sample.first_bin, p);
    const std::int64_t shift = range <= 1 ? 0 : range == 2 ? shrunk : shrunk + growth;
    EXPECT_EQ(stored_sector(run.new_first_bin, p), before + shift) << range;
  }
  const RangeLayout& third = run.walked.layout.ranges[2];
  const std::int64_t end = third.start + third.length;
  EXPECT_TRUE(same_bytes(run.rebuilt(), end + (shrunk + growth) * S, run.original, end,
                         static_cast<std::int64_t>(run.original.size()) - end));
}

// The sample's SSCG archive with entry `joining` pointing at the record of entry `host`, with a
// stated size of its own that ends in the same sector.
void share_record(Sample& sample, std::size_t host, std::size_t joining) {
  for (DiscFile& f : sample.disc.files) {
    if (f.name != "SSCG.PAK") continue;
    std::uint8_t* from = f.bytes.data() + DIRECTORY_HEADER_SIZE + DIRECTORY_ENTRY_SIZE * host;
    std::uint8_t* to = f.bytes.data() + DIRECTORY_HEADER_SIZE + DIRECTORY_ENTRY_SIZE * joining;
    const std::uint32_t size = read_be24(from + DIRECTORY_RECORD_SIZE_FIELD);
    write_be16(to + DIRECTORY_START_FIELD, read_be16(from + DIRECTORY_START_FIELD));
    write_be24(to + DIRECTORY_RECORD_SIZE_FIELD,
               size % SECTOR_SIZE == 0 || size % SECTOR_SIZE > SECTOR_SIZE - 8 ? size : size + 7);
  }
}

struct SharedCase {
  const char* what;
  bool edit_host;
  bool edit_joining;
  bool alike;
  bool host_start_kept;     // the host entry still names the shared record's sector
  bool joining_start_kept;  // ... the joining entry
  bool one_record;          // the two entries name the same sector
};

TEST(PackArchive, AnSscgEntryEditedApartFromTheEntriesItSharesARecordWithGetsOneOfItsOwn) {
  Sample sample;
  constexpr std::size_t HOST = 2;     // A (48 x 32)
  constexpr std::size_t JOINING = 5;  // ソフト, now showing A too
  share_record(sample, HOST, JOINING);
  RunBuffers buffers;
  const SharedCase cases[] = {
      // The unedited entry keeps the shared record; the edited one gets its own behind it.
      {"one edited", true, false, false, false, true, false},
      {"the other edited", false, true, false, true, false, false},
      // Edited alike: one new record, in the shared one's place.
      {"both edited alike", true, true, true, true, true, true},
      // The first edit takes the shared record's place, the other a record of its own.
      {"both edited, each its own way", true, true, false, true, false, false},
  };
  for (const SharedCase& c : cases) {
    PackRun run(sample, Category::SSCG);
    ASSERT_EQ(run.walked.layout.directory.entries[HOST][DIRECTORY_START_FIELD + 1],
              run.walked.layout.directory.entries[JOINING][DIRECTORY_START_FIELD + 1]);
    const Picture a = run.decoded(HOST, buffers);
    const Rgba first = noise(a.width, a.height, 11);
    const Rgba second = c.alike ? first : noise(a.width, a.height, 12);
    std::vector<std::pair<std::size_t, const Rgba*>> edits;
    if (c.edit_host) edits.emplace_back(HOST, &first);
    if (c.edit_joining) edits.emplace_back(JOINING, &second);
    run.pack(sample, edits);
    ASSERT_TRUE(run.succeeded()) << c.what;
    const auto start_of = [&](const std::vector<std::uint8_t>& archive, std::size_t i) {
      return read_be16(archive.data() + DIRECTORY_HEADER_SIZE + DIRECTORY_ENTRY_SIZE * i +
                       DIRECTORY_START_FIELD);
    };
    const std::uint32_t shared = start_of(run.original, HOST);
    EXPECT_EQ(start_of(run.rebuilt(), HOST) == shared, c.host_start_kept) << c.what;
    EXPECT_EQ(start_of(run.rebuilt(), JOINING) == shared, c.joining_start_kept) << c.what;
    EXPECT_EQ(start_of(run.rebuilt(), HOST) == start_of(run.rebuilt(), JOINING), c.one_record)
        << c.what;
    // The shared record, where an unedited entry still names it, is the original's bytes.
    if (!c.edit_host || !c.edit_joining) {
      EXPECT_TRUE(same_bytes(run.rebuilt(), std::int64_t{shared} * S, run.original,
                             std::int64_t{shared} * S, S))
          << c.what;
    }
  }
}

struct LimitCase {
  const char* what;
  Category category;
  const char* stem;
  Rgba pixels;
  bool allow_resize;
  ErrorCode code;
  std::int64_t ErrorDetail::*field;  // a value the failure carries, or none
  std::int64_t value;
};

TEST(PackArchive, EditsThatBreakARuleOrALimitAreRefusedByName) {
  const Sample sample;
  RunBuffers buffers;
  const PackRun bgcg(sample, Category::BGCG);
  Rgba transparent = rgba_of(bgcg.decoded(0, buffers));
  transparent.at(5, 3)[3] = 0;
  const LimitCase cases[] = {
      {"a pixel that is not opaque", Category::BGCG, "BGCG000", transparent, false,
       ErrorCode::NotOpaque, &ErrorDetail::x, 5},
      {"more than 256 colours", Category::BGCG, "BGCG002", noise(320, 180, 1, 300), false,
       ErrorCode::TooManyColours, &ErrorDetail::colours, 300},
      {"another size", Category::BGCG, "BGCG002", noise(321, 180, 1), false, ErrorCode::SizeChanged,
       &ErrorDetail::width, 321},
      {"155,648 pixels or more", Category::BGCG, "BGCG002", noise(500, 312, 1), true,
       ErrorCode::TooManyPixels, &ErrorDetail::width, 500},
      {"an item over 114,688 bytes", Category::TELOPCG, "TELOP000", noise(400, 300, 1), true,
       ErrorCode::ItemTooLong, nullptr, 0},
  };
  for (const LimitCase& c : cases) {
    PackRun run(sample, c.category);
    const std::size_t picture = run.find(c.stem);
    ASSERT_LT(picture, run.walked.pictures.size()) << c.what;
    run.pack(sample, {{picture, &c.pixels}}, {.allow_resize = c.allow_resize});
    ASSERT_TRUE(run.failure) << c.what;
    EXPECT_EQ(run.failure->code, c.code) << c.what;
    EXPECT_EQ(run.failure->subject, c.stem) << c.what;
    if (c.field != nullptr) {
      EXPECT_EQ(run.failure->detail.*c.field, c.value) << c.what;
    }
  }
}

TEST(PackArchive, ABundleOverAChunkIsRefused) {
  const Sample sample;
  PackRun run(sample, Category::PORT);
  std::vector<Rgba> pictures;
  for (std::uint32_t i = 0; i < 5; ++i) pictures.push_back(noise(300, 300, i));
  std::vector<std::pair<std::size_t, const Rgba*>> edits;
  for (std::size_t i = 0; i < pictures.size(); ++i) edits.emplace_back(i, &pictures[i]);
  run.pack(sample, edits, {.allow_resize = true});
  ASSERT_TRUE(run.failure);
  EXPECT_EQ(run.failure->code, ErrorCode::BundleTooLong);
  EXPECT_GT(run.failure->detail.bytes, static_cast<std::int64_t>(CHUNK_SIZE));
}

TEST(PackArchive, AnArchivePastSector65535IsRefused) {
  // The BGCG table's closing entry already names the last sector a table can: any growth before
  // it would need a sector number of 17 bits.
  Sample sample;
  write_be16(sample.first_bin.data() + INDEX_BLOCK_OFFSET + catalogue_row(Category::BGCG).table_end,
             65535);
  sample.index = Sample::load(sample.first_bin);
  PackRun run(sample, Category::BGCG);
  const Rgba edited = noise(320, 180, 2);
  run.pack(sample, {{2, &edited}});
  ASSERT_TRUE(run.failure);
  EXPECT_EQ(run.failure->code, ErrorCode::ArchiveTooLong);
  EXPECT_EQ(run.failure->subject, "BGCG002");
  EXPECT_GT(run.failure->detail.sectors, 65535);
}

TEST(PackArchive, ARangeThatSharesItsSectorsWithAnotherIsRefusedBeforeAnythingIsBuilt) {
  // The BGCG table goes down once: range 2 ends where range 1 began, so range 3 starts on
  // range 1's sectors too.
  Sample sample;
  const std::int32_t first = catalogue_row(Category::BGCG).table_first;
  const std::uint32_t start_1 = stored_sector(sample.first_bin, first + 2);
  write_be16(sample.first_bin.data() + INDEX_BLOCK_OFFSET + first + 6, start_1);
  sample.index = Sample::load(sample.first_bin);
  RunBuffers buffers;
  PackRun run(sample, Category::BGCG);
  for (const std::size_t picture : {std::size_t{1}, std::size_t{3}}) {
    const Picture before = run.decoded(picture, buffers);
    ASSERT_GT(before.width, 0) << picture;
    const Rgba edited = with_block(before, 0, 0, 4, 4);
    run.pack(sample, {{picture, &edited}});
    ASSERT_TRUE(run.failure) << picture;
    EXPECT_EQ(run.failure->code, ErrorCode::SharedBytes) << picture;
    EXPECT_EQ(run.failure->subject, run.walked.pictures[picture].stem);
  }
  // A range that shares nothing is packed as ever.
  const Rgba edited = with_block(run.decoded(5, buffers), 0, 0, 4, 4);
  run.pack(sample, {{5, &edited}});
  EXPECT_TRUE(run.succeeded());
}

// The sample's BGCG table with entries 3 and 4 set to entries 1 and 2: range 3 lies on exactly
// the sectors of range 1 (range 2 goes down between them), and range 4 starts where range 2 did.
Sample with_same_sectors() {
  Sample sample;
  const std::int32_t first = catalogue_row(Category::BGCG).table_first;
  for (const std::int32_t k : {1, 2}) {
    write_be16(sample.first_bin.data() + INDEX_BLOCK_OFFSET + first + 2 * (k + 2),
               stored_sector(sample.first_bin, first + 2 * k));
  }
  sample.index = Sample::load(sample.first_bin);
  return sample;
}

struct SameSectorsCase {
  const char* what;
  std::vector<std::pair<std::size_t, int>> edits;  // picture, edit (0: a block, 1: noise)
  bool packed;
};

TEST(PackArchive, RangesOnTheSameSectorsKeepSharingThemWhenEditedAlikeAndAreRefusedOtherwise) {
  const Sample sample = with_same_sectors();
  RunBuffers buffers;
  PackRun run(sample, Category::BGCG);
  ASSERT_EQ(run.walked.pictures[1].offset, run.walked.pictures[3].offset);
  const Picture before = run.decoded(1, buffers);
  const Rgba block = with_block(before, 0, 0, 4, 4);
  const Rgba grown = noise(before.width, before.height, 4);
  const Rgba other = with_block(before, 8, 8, 4, 4);
  const Rgba* pictures[] = {&block, &grown};
  const SameSectorsCase cases[] = {
      {"one of the two", {{1, 0}}, false},
      {"the other one", {{3, 0}}, false},
      {"both alike, in place", {{1, 0}, {3, 0}}, true},
      {"both alike, grown", {{3, 1}, {1, 1}}, true},
      {"both, each its own way", {{1, 0}, {3, 1}}, false},
  };
  for (const SameSectorsCase& c : cases) {
    std::vector<std::pair<std::size_t, const Rgba*>> edits;
    for (const auto& [picture, edit] : c.edits) edits.emplace_back(picture, pictures[edit]);
    run.pack(sample, edits);
    if (!c.packed) {
      ASSERT_TRUE(run.failure) << c.what;
      EXPECT_EQ(run.failure->code, ErrorCode::SharedBytes) << c.what;
      continue;
    }
    ASSERT_TRUE(run.succeeded()) << c.what;
    const WalkedArchive now = walk_in_memory(run.row, run.new_index, run.rebuilt());
    EXPECT_EQ(now.pictures[1].offset, now.pictures[3].offset) << c.what;
    EXPECT_EQ(run.packed.changed[0].placement.grown_sectors,
              run.packed.changed[1].placement.grown_sectors)
        << c.what;
    EXPECT_EQ(run.rebuilt().size() == run.original.size(),
              run.packed.changed[0].placement.grown_sectors == 0)
        << c.what;
  }
}

TEST(PackArchive, TheVerificationFindsAPictureThatNoLongerDecodesAsBefore) {
  const Sample sample;
  RunBuffers a;
  RunBuffers b;
  PackRun run(sample, Category::BGCG);
  const Rgba edited = noise(320, 180, 9);
  run.pack(sample, {{2, &edited}});
  ASSERT_TRUE(run.succeeded());
  // The bytes alone, read and compared record by record, on one thread or several.
  const auto verify = [&](const std::vector<std::uint8_t>& bytes, std::size_t jobs) {
    const std::span<const std::uint8_t> view(bytes);
    const ByteSource source = memory_source(view);
    return verify_archive(run.row, {sample.index, run.original_source}, run.walked,
                          {run.new_index, source}, nullptr, expected_changes(run.packed), a.state,
                          b.state, jobs);
  };
  // A colour byte of another picture, of the changed picture itself, and of both: the first of
  // the walk is named.
  const WalkedArchive now = walk_in_memory(run.row, run.new_index, run.rebuilt());
  for (const std::vector<std::size_t>& pictures :
       {std::vector<std::size_t>{5}, std::vector<std::size_t>{2}, std::vector<std::size_t>{7, 2}}) {
    std::vector<std::uint8_t> damaged = run.rebuilt();
    for (const std::size_t picture : pictures) {
      const WalkedPicture& p = now.pictures[picture];
      const std::size_t colour_offset = read_be24(damaged.data() + p.offset + 9);
      damaged[static_cast<std::size_t>(p.offset) + colour_offset] ^= 0x01;
    }
    const std::size_t first = *std::min_element(pictures.begin(), pictures.end());
    for (const std::size_t jobs : {1, 4}) {
      const Result<void> verified = verify(damaged, jobs);
      ASSERT_FALSE(verified) << first << ", " << jobs << " jobs";
      EXPECT_EQ(verified.error().code, ErrorCode::NotVerified);
      EXPECT_EQ(verified.error().subject, run.walked.pictures[first].stem) << jobs << " jobs";
    }
  }
  EXPECT_TRUE(verify(run.rebuilt(), 4));
}

// A disc that can't be read somewhere (a damaged CD): the bytes that don't arrive are never taken
// for the record, neither when the edit is examined nor when the rebuilt archive is verified.
TEST(PackArchive, BytesThatCannotBeReadStopThePackByName) {
  const Sample sample;
  RunBuffers a;
  RunBuffers b;
  PackRun run(sample, Category::BGCG);
  // The archive's bytes up to where picture 3's record begins; a read past that fails.
  struct Failing {
    ByteSource whole;
    std::int64_t readable;
  };
  const auto read = [](const void* context, std::int64_t offset, std::uint8_t* buffer,
                       std::size_t size) -> std::size_t {
    const auto& f = *static_cast<const Failing*>(context);
    if (offset >= f.readable) return 0;
    const auto count = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(size), f.readable - offset));
    return read_at(f.whole, offset, buffer, count);
  };
  const Failing failing{run.original_source, run.walked.pictures[3].offset + 10};
  const ByteSource damaged{read, &failing, run.original_source.size};

  Rgba edited = rgba_of(run.decoded(3, a));
  edited.at(0, 0)[0] ^= 0x80;
  const Result<PackedArchive> packed = pack_archive(
      run.row, sample.index, damaged, run.walked,
      {{3, "BGCG/BGCG003", "BGCG003.png", {edited.width, edited.height, edited.bytes}}}, {});
  ASSERT_FALSE(packed);
  EXPECT_EQ(packed.error().code, ErrorCode::RecordNotRead);
  EXPECT_EQ(packed.error().subject, "BGCG/BGCG003");

  // Picture 2 packs from the whole archive; the verification then reads through the damage.
  const Rgba other = noise(320, 180, 9);
  run.pack(sample, {{2, &other}});
  ASSERT_TRUE(run.succeeded());
  const std::span<const std::uint8_t> view(run.rebuilt());
  const ByteSource rebuilt = memory_source(view);
  const Result<void> verified =
      verify_archive(run.row, {sample.index, damaged}, run.walked, {run.new_index, rebuilt},
                     nullptr, expected_changes(run.packed), a.state, b.state);
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error().code, ErrorCode::RecordNotRead);
  EXPECT_EQ(verified.error().subject, run.walked.pictures[3].stem);
}

}  // namespace
