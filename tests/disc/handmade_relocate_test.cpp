// A grown file moved to the end of the data track of the small handmade volume, in every build
// (the Windows one under Wine too): a raw Mode 2 image whose Port.pak has an extended attribute
// record and end-of-record/end-of-file flags on its last sector, with an audio track behind the
// data track in the same .bin and a directory record (AUDIO.DA) that points into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "disc/image_writer.h"
#include "handmade_volume.h"
#include "platform/file_set.h"
#include "sector_check.h"
#include "support/temp_dir.h"

namespace {

constexpr std::size_t RAW = RAW_SECTOR_SIZE;
constexpr std::uint8_t ATTRIBUTE_BYTE = 0x41;
constexpr std::uint8_t LAST_SECTOR_SUBMODE = SUBMODE_DATA | SUBMODE_EOR | SUBMODE_EOF;
// Sectors: 0-23 as handmade_volume lays them out, 24 Port.pak's attribute record, 25 its data;
// the audio track from 26: two frames of pregap (INDEX 00), then four frames.
constexpr std::int64_t TRACK = 26;
constexpr std::int64_t AUDIO_FRAMES = 6;
constexpr std::int64_t AUDIO_RECORD_EXTENT = 28;

Bytes file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t le32_at(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}
std::uint32_t be32_at(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at + 3]} | std::uint32_t{b[at + 2]} << 8 |
         std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at]} << 24;
}

// The byte of the raw image where user-data byte `offset` of track sector `sector` lies.
std::size_t user(std::int64_t sector, std::size_t offset = 0) {
  return static_cast<std::size_t>(sector) * RAW + MODE2_USER_DATA + offset;
}

struct Image {
  Bytes raw;
  std::size_t port_record = 0;   // in the volume's bytes (sector 19)
  std::size_t audio_record = 0;
};

Image make_image() {
  Image image;
  Bytes iso = handmade_volume().iso;
  iso.resize(TRACK * SECTOR, 0);
  std::copy_n(iso.begin() + 24 * SECTOR, SECTOR, iso.begin() + 25 * SECTOR);
  std::fill_n(iso.begin() + 24 * SECTOR, SECTOR, ATTRIBUTE_BYTE);
  put_both_endian32(iso, 16 * SECTOR + 80, TRACK);
  std::size_t at = 19 * SECTOR;
  while (iso[at] != 0) {
    if (iso[at + 32] == 10 && std::equal(iso.begin() + static_cast<std::ptrdiff_t>(at + 33),
                                         iso.begin() + static_cast<std::ptrdiff_t>(at + 43),
                                         std::string("Port.pak;1").begin())) {
      image.port_record = at;
    }
    at += iso[at];
  }
  iso[image.port_record + 1] = 1;  // one sector of extended attributes before the data
  std::size_t offset = at - 19 * SECTOR;
  image.audio_record = add_record(iso, 19, offset, "AUDIO.DA;1",
                                  static_cast<std::uint32_t>(AUDIO_RECORD_EXTENT), 4 * RAW, false);
  image.raw = mode2_sectors(iso);
  RawSector last(image.raw.data() + 25 * RAW, RAW);
  last[MODE2_SUBHEADER + SUBMODE] = LAST_SECTOR_SUBMODE;
  last[MODE2_SUBHEADER + 4 + SUBMODE] = LAST_SECTOR_SUBMODE;
  seal_mode2_form1_sector(last);
  for (std::int64_t i = 0; i < AUDIO_FRAMES * static_cast<std::int64_t>(RAW); ++i) {
    image.raw.push_back(static_cast<std::uint8_t>(i * 13 + 5));
  }
  return image;
}

const char SHEET[] =
    "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
    "  TRACK 02 AUDIO\n    INDEX 00 00:00:26\n    INDEX 01 00:00:28\n";

TEST(HandmadeRelocate, AFileMovedToTheEndTakesItsRecordsAttributesAndFlags) {
  TempDir dir;
  const Image image = make_image();
  write_bytes(dir / "disc.bin", image.raw);
  dir.write("disc.cue", SHEET);
  DiscImage disc;
  ASSERT_TRUE(open_disc_image(dir / "disc.cue", disc));
  ASSERT_EQ(disc.files.size(), 2u);
  ASSERT_EQ(disc.files[1].extent_sector, 25);
  ASSERT_EQ(disc.track.sector_count, TRACK);

  Bytes port(2 * SECTOR + 1);
  for (std::size_t i = 0; i < port.size(); ++i) port[i] = static_cast<std::uint8_t>(i * 7 + 1);
  const std::vector<FileReplacement> files{{&disc.files[1], port}};
  // Without moving, it can't be written; the plan says where it would go.
  ImageChanges changes;
  ASSERT_TRUE(plan_patched_image(disc, files, dir / "new.bin", {}, changes));
  EXPECT_FALSE(changes.fits);
  ASSERT_EQ(changes.grown.size(), 1u);
  EXPECT_EQ(changes.grown[0].from, 24);
  EXPECT_EQ(changes.grown[0].to, TRACK);
  EXPECT_EQ(changes.grown[0].more, 2);

  StagedImage staged;
  ASSERT_TRUE(stage_patched_image(disc, files, dir / "new.bin", dir / "new.cue",
                                  {.relocate = true, .jobs = 3}, staged));
  std::size_t failed = 0;
  std::string reason;
  ASSERT_EQ(commit_file_set(staged_image_set(staged), failed, reason), CommitResult::Committed);
  close_disc_image(disc);

  // The attribute record (new sector 26) and the data (27-29) behind it: 4 sectors more.
  constexpr std::int64_t GROWN = 4;
  const Bytes raw = file_bytes(dir / "new.bin");
  ASSERT_EQ(raw.size(), image.raw.size() + GROWN * RAW);
  // Every data sector of the old track is as it was, but the folder's and the descriptor's.
  for (std::int64_t s = 0; s < TRACK; ++s) {
    const bool same = std::equal(raw.begin() + s * RAW, raw.begin() + (s + 1) * RAW,
                                 image.raw.begin() + s * RAW);
    EXPECT_EQ(same, s != 16 && s != 19) << s;
  }
  // The new sectors: their own addresses and codes, the attribute record copied, the data,
  // the file's subheader without the end flags but on its new last sector.
  for (std::int64_t s = TRACK; s < TRACK + GROWN; ++s) {
    SCOPED_TRACE(s);
    Sector sector;
    std::copy_n(raw.begin() + s * RAW, RAW, sector.begin());
    EXPECT_TRUE(sector_codes_right(sector));
    EXPECT_EQ(sector_header_lba(sector), s);
    EXPECT_EQ(sector[MODE_BYTE], 2);
    if (s == TRACK) {
      EXPECT_TRUE(std::all_of(sector.begin() + MODE2_USER_DATA,
                              sector.begin() + MODE2_USER_DATA + SECTOR,
                              [](std::uint8_t b) { return b == ATTRIBUTE_BYTE; }));
      continue;
    }
    const std::uint8_t submode = s == TRACK + GROWN - 1 ? LAST_SECTOR_SUBMODE : SUBMODE_DATA;
    EXPECT_EQ(sector[MODE2_SUBHEADER + SUBMODE], submode);
    EXPECT_EQ(sector[MODE2_SUBHEADER + 4 + SUBMODE], submode);
    const std::size_t from = static_cast<std::size_t>(s - TRACK - 1) * SECTOR;
    const std::size_t piece = std::min<std::size_t>(SECTOR, port.size() - from);
    EXPECT_TRUE(std::equal(port.begin() + static_cast<std::ptrdiff_t>(from),
                           port.begin() + static_cast<std::ptrdiff_t>(from + piece),
                           sector.begin() + MODE2_USER_DATA));
  }
  // Port.pak's record: its attribute record's new sector and the new size, both byte orders.
  const std::size_t port_record = user(19, image.port_record - 19 * SECTOR);
  EXPECT_EQ(le32_at(raw, port_record + 2), static_cast<std::uint32_t>(TRACK));
  EXPECT_EQ(be32_at(raw, port_record + 6), static_cast<std::uint32_t>(TRACK));
  EXPECT_EQ(le32_at(raw, port_record + 10), port.size());
  EXPECT_EQ(be32_at(raw, port_record + 14), port.size());
  EXPECT_EQ(raw[port_record + 1], 1);
  // The record into the audio moves with it; the volume grows.
  const std::size_t audio_record = user(19, image.audio_record - 19 * SECTOR);
  EXPECT_EQ(le32_at(raw, audio_record + 2), AUDIO_RECORD_EXTENT + GROWN);
  EXPECT_EQ(be32_at(raw, audio_record + 6), AUDIO_RECORD_EXTENT + GROWN);
  EXPECT_EQ(le32_at(raw, user(16, 80)), TRACK + GROWN);
  EXPECT_EQ(be32_at(raw, user(16, 84)), TRACK + GROWN);
  // The audio, byte for byte, behind the grown track, and the sheet's new times.
  EXPECT_TRUE(std::equal(raw.begin() + (TRACK + GROWN) * RAW, raw.end(),
                         image.raw.begin() + TRACK * RAW));
  std::ifstream sheet(dir / "new.cue", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(sheet), {}),
            "FILE \"new.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n    INDEX 00 00:00:30\n    INDEX 01 00:00:32\n");

  // Read back, it gives the new bytes.
  DiscImage written;
  ASSERT_TRUE(open_disc_image(dir / "new.cue", written));
  ASSERT_EQ(written.files.size(), 2u);
  EXPECT_EQ(written.files[1].extent_sector, TRACK + 1);
  Bytes back(port.size());
  const ByteSource source = disc_file_source(written, written.files[1]);
  ASSERT_EQ(read_at(source, 0, back.data(), back.size()), back.size());
  EXPECT_TRUE(back == port);
}

}  // namespace
