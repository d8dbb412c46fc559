// Disc images made the way a user's are: the sample disc's files in an ISO 9660 tree (nested
// folders, lower-case names, a second 1ST.BIN deeper down) written by xorriso, then wrapped
// into raw Mode 1 and Mode 2 Form 1 sectors by make_image, bare and behind cue sheets. Every
// archive read through the image must equal the loose file; each kind of damage must give its
// one sentence.
#include "disc/disc_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/file_source.h"
#include "fixture_images.h"
#include "platform/input_file.h"
#include "support/disc_reasons.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string quoted(const std::string& path) { return "'" + path + "'"; }
void run(const std::string& command) {
  ASSERT_EQ(std::system((command + " > /dev/null 2>&1").c_str()), 0) << command;
}
void make_iso(const std::string& tree, const std::string& iso) {
  run("xorriso -as mkisofs -allow-lowercase -no-pad -o " + quoted(iso) + " " + quoted(tree));
}
void make_image(const std::string& options, const std::string& iso, const std::string& bin) {
  run(std::string(PAK2BMP_MAKE_IMAGE) + " " + options + " " + quoted(iso) + " " + quoted(bin));
}

Bytes read_all(const ByteSource& source, std::size_t piece) {
  Bytes bytes(static_cast<std::size_t>(source.size));
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t want = std::min(piece, bytes.size() - at);
    const std::size_t got = read_at(source, static_cast<std::int64_t>(at), bytes.data() + at, want);
    if (got != want) return {};
    at += got;
  }
  return bytes;
}

std::uint32_t le32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The sample disc lies in GAME/DATA with two of its names in lower case; AAA/B/C holds another
// 1ST.BIN, which a depth-first walk would find first (see make_fixture_images.cmake).
const char* const ARCHIVES[] = {"1ST.BIN",  "bgcg.pak",    "EVENTCG.PAK", "CHARCG.PAK",
                                "PORT.PAK", "TELOPCG.PAK", "sscg.pak"};

class DiscImageTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    link_fixture_images(PAK2BMP_FIXTURE_IMAGES, dir_->path);
  }
  static void TearDownTestSuite() { delete dir_; }

  static TempDir* dir_;
};
TempDir* DiscImageTest::dir_ = nullptr;

struct Format {
  const char* name;
  const char* path;       // in the test's folder
  const char* data_file;  // the file holding the track
  TrackMode mode;
  bool cue;
};
const Format FORMATS[] = {
    {"BareIso", "disc.iso", "disc.iso", TrackMode::Mode1Cooked, false},
    {"BareMode1", "mode1.img", "mode1.img", TrackMode::Mode1Raw, false},
    {"BareMode2", "mode2.img", "mode2.img", TrackMode::Mode2Form1Raw, false},
    {"CueMode1WithAudioAndSpaces", "Game Disc.cue", "Game Disc.bin", TrackMode::Mode1Raw, true},
    {"CueMode2Unquoted", "m2.cue", "m2.bin", TrackMode::Mode2Form1Raw, true},
    {"CueCookedWithAudio", "cooked.cue", "cooked.bin", TrackMode::Mode1Cooked, true},
};

class DiscImageFormats : public DiscImageTest, public ::testing::WithParamInterface<Format> {};

TEST_P(DiscImageFormats, EveryArchiveReadsAsTheLooseFile) {
  const Format& f = GetParam();
  const TempDir& d = *dir_;
  DiscImage image;
  std::string error;
  ASSERT_TRUE(looks_like_disc_image(d / f.path));
  ASSERT_TRUE(open_disc_image(d / f.path, image, error)) << error;
  EXPECT_EQ(image.path, d / f.path);
  EXPECT_EQ(image.data_path, d / f.data_file);
  EXPECT_EQ(image.from_cue_sheet, f.cue);
  EXPECT_EQ(image.track_number, 1);
  EXPECT_EQ(image.track.mode, f.mode);
  EXPECT_EQ(image.folder, "/GAME/DATA");
  ASSERT_EQ(image.files.size(), std::size(ARCHIVES));

  const Bytes iso = read_file(d / "disc.iso");
  for (std::size_t i = 0; i < std::size(ARCHIVES); ++i) {
    SCOPED_TRACE(ARCHIVES[i]);
    const DiscFile* file = find_disc_file(image, comparable_name(ARCHIVES[i]));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file, &image.files[i]);  // 1ST.BIN first, then the catalogue's order
    EXPECT_EQ(file->name, ARCHIVES[i]);
    const Bytes loose = read_file(d / (std::string("tree/GAME/DATA/") + ARCHIVES[i]));
    const ByteSource source = disc_file_source(image, *file);
    EXPECT_EQ(source.size, static_cast<std::int64_t>(loose.size()));
    EXPECT_TRUE(read_all(source, loose.size()) == loose);
    EXPECT_TRUE(read_all(source, 1000) == loose);  // pieces that straddle sectors
    // Nothing past its end, even where the image goes on.
    std::uint8_t byte = 0;
    EXPECT_EQ(read_at(source, source.size, &byte, 1), 0u);
    // Its directory record, where a writer would update it, holds its extent and size.
    const std::size_t record = static_cast<std::size_t>(file->directory_record_sector) * 2048 +
                               file->directory_record_offset;
    EXPECT_EQ(le32(iso, record + 2), file->extent_sector);
    EXPECT_EQ(le32(iso, record + 10), file->size);
  }
  close_disc_image(image);
  EXPECT_EQ(disc_file_source(image, image.files[0]).size, 0);
}

INSTANTIATE_TEST_SUITE_P(Images, DiscImageFormats, ::testing::ValuesIn(FORMATS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiscImageTest, ThreadsReadOneImageAtOnce) {
  DiscImage image;
  std::string error;
  ASSERT_TRUE(open_disc_image(*dir_ / "mode2.img", image, error)) << error;
  std::vector<int> same(image.files.size(), 0);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < image.files.size(); ++i) {
    threads.emplace_back([&, i] {
      const Bytes loose = read_file(*dir_ / ("tree/GAME/DATA/" + image.files[i].name));
      for (int round = 0; round < 3; ++round) {
        same[i] += read_all(disc_file_source(image, image.files[i]), 777) == loose;
      }
    });
  }
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < same.size(); ++i) EXPECT_EQ(same[i], 3) << image.files[i].name;
}

struct FolderCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> files;  // path in the tree, contents
  const char* folder;
  std::vector<const char*> found;  // the names found there, in order
};

const FolderCase FOLDER_CASES[] = {
    // Without GAME/DATA's 1ST.BIN the decoy deeper down is found, with its own archives only.
    {"DeeperWhenTheShallowOneLacksIt",
     {{"AAA/B/C/1st.bin", "deep"}, {"AAA/B/C/port.pak", "port"}, {"GAME/DATA/BGCG.PAK", "b"}},
     "/AAA/B/C",
     {"1st.bin", "port.pak"}},
    // One level beats another even when a folder before it in its own level goes deeper.
    {"ShallowerBeatsEarlier",
     {{"AAA/B/1ST.BIN", "deep"}, {"ZZZ/1ST.BIN", "shallow"}, {"ZZZ/SSCG.PAK", "s"}},
     "/ZZZ",
     {"1ST.BIN", "SSCG.PAK"}},
    {"TheRoot",
     {{"1ST.BIN", "i"}, {"TELOPCG.PAK", "t"}, {"SUB/1ST.BIN", "x"}},
     "/",
     {"1ST.BIN", "TELOPCG.PAK"}},
};

class FolderChoice : public DiscImageTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderChoice, TheShallowestFolderWinsAndNamesKeepTheirCase) {
  const FolderCase& c = GetParam();
  const std::string tree = std::string("folders-") + c.name;
  for (const auto& [path, contents] : c.files) {
    fs::create_directories(fs::path(*dir_ / (tree + "/" + path)).parent_path());
    dir_->write(tree + "/" + path, contents);
  }
  make_iso(*dir_ / tree, *dir_ / (tree + ".iso"));
  DiscImage image;
  std::string error;
  ASSERT_TRUE(open_disc_image(*dir_ / (tree + ".iso"), image, error)) << error;
  EXPECT_EQ(image.folder, c.folder);
  ASSERT_EQ(image.files.size(), c.found.size());
  for (std::size_t i = 0; i < c.found.size(); ++i) {
    EXPECT_EQ(image.files[i].name, c.found[i]);
    const Bytes loose = read_file(*dir_ / (tree + c.folder + "/" + c.found[i]));
    EXPECT_TRUE(read_all(disc_file_source(image, image.files[i]), 4096) == loose);
  }
}

INSTANTIATE_TEST_SUITE_P(Trees, FolderChoice, ::testing::ValuesIn(FOLDER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiscImageTest, OtherFilesAreNotImages) {
  const TempDir& d = *dir_;
  d.write("text.txt", "just some words\n");
  EXPECT_FALSE(looks_like_disc_image(d / "text.txt"));
  EXPECT_FALSE(looks_like_disc_image(d / "tree/GAME/DATA/EVENTCG.PAK"));
  EXPECT_FALSE(looks_like_disc_image(d / "no such file"));
  EXPECT_FALSE(looks_like_disc_image(d / "tree"));
}

// The whole volume as list_volume_extents finds it: every file with the sectors that xorriso
// reports for it, and no file sharing a sector with another or with a folder.
TEST_F(DiscImageTest, EveryFileOfTheVolumeIsListedWhereXorrisoPutIt) {
  const std::string iso = *dir_ / "disc.iso";
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> expected;
  FILE* pipe = popen(
      ("xorriso -indev " + quoted(iso) + " -find / -exec report_lba -- 2>/dev/null").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  const std::regex line(R"(File data lba:\s*\d+ ,\s*(\d+) ,\s*(\d+) ,\s*\d+ , '([^']+)')");
  char buffer[1024];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::cmatch m;
    if (std::regex_search(buffer, m, line) && std::stoll(m[2]) > 0) {
      expected[m[3]] = {std::stoll(m[1]), std::stoll(m[2])};
    }
  }
  ASSERT_EQ(pclose(pipe), 0);
  ASSERT_EQ(expected.size(), std::size(ARCHIVES) + 2);  // the decoy and README.TXT

  InputFile file;
  ASSERT_TRUE(open_input_file(iso, file, nullptr));
  const ByteSource bytes = file_source(file);
  TrackReader reader{bytes, {}};
  std::string error;
  ASSERT_TRUE(detect_bare_track(bytes, reader.layout, error)) << error;
  const ByteSource track = track_source(reader);
  std::vector<VolumeExtent> extents;
  ASSERT_TRUE(list_volume_extents(track, extents, error)) << error;
  close_input_file(file);
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> found;
  for (const VolumeExtent& e : extents) {
    if (e.kind == ExtentKind::File && e.sector_count > 0) {
      found[e.path] = {e.first_sector, e.sector_count};
    }
  }
  EXPECT_EQ(found, expected);
  for (const VolumeExtent& a : extents) {
    for (const VolumeExtent& b : extents) {
      if (&a == &b || a.kind != ExtentKind::File) continue;
      EXPECT_FALSE(a.first_sector < b.first_sector + b.sector_count &&
                   b.first_sector < a.first_sector + a.sector_count)
          << a.path << " and " << b.path;
    }
  }
}

// The walk goes MAX_FOLDER_DEPTH folders deep, and refuses a tree that goes deeper.
TEST_F(DiscImageTest, FoldersNestAsDeepAsTheBoundAndNoDeeper) {
  for (const int depth : {MAX_FOLDER_DEPTH, MAX_FOLDER_DEPTH + 1}) {
    SCOPED_TRACE(depth);
    const std::string tree = "deep" + std::to_string(depth);
    std::string folder;
    for (int i = 0; i < depth; ++i) folder += "/D";
    fs::create_directories(*dir_ / (tree + folder));
    dir_->write(tree + folder + "/1ST.BIN", "deep");
    // -D keeps the tree as it is instead of moving deep folders up.
    run("xorriso -as mkisofs -D -no-pad -o " + quoted(*dir_ / (tree + ".iso")) + " " +
        quoted(*dir_ / tree));
    DiscImage image;
    std::string error;
    const bool opened = open_disc_image(*dir_ / (tree + ".iso"), image, error);
    if (depth == MAX_FOLDER_DEPTH) {
      ASSERT_TRUE(opened) << error;
      EXPECT_EQ(image.folder, folder);
    } else {
      EXPECT_FALSE(opened);
      EXPECT_EQ(error, "the directories nest deeper than 32 levels");
    }
  }
}

// Damage: each case changes a small image, in its ISO form or its raw form, and names the one
// sentence the reader must give. The small image holds AAA/README, GAME/DATA/1ST.BIN and
// GAME/DATA/BGCG.PAK.
struct Where {
  std::size_t root;  // sectors of the directories
  std::size_t game;
  std::size_t data;
  std::size_t data_record;   // byte of GAME's record of DATA in the image
  std::size_t index_record;  // byte of DATA's record of 1ST.BIN
  std::size_t index_extent;  // 1ST.BIN's first sector
};

// The record called `name` in the one-sector directory at `sector`.
std::size_t record_of(const Bytes& iso, std::size_t sector, const std::string& name) {
  for (std::size_t at = sector * 2048; iso[at] != 0; at += iso[at]) {
    if (std::string(reinterpret_cast<const char*>(&iso[at + 33]), iso[at + 32]) == name) return at;
  }
  ADD_FAILURE() << "no record " << name;
  return 0;
}

Where locate(const Bytes& iso) {
  Where w{};
  w.root = le32(iso, 16 * 2048 + 156 + 2);
  w.game = le32(iso, record_of(iso, w.root, "GAME") + 2);
  w.data_record = record_of(iso, w.game, "DATA");
  w.data = le32(iso, w.data_record + 2);
  w.index_record = record_of(iso, w.data, "1ST.BIN;1");
  w.index_extent = le32(iso, w.index_record + 2);
  return w;
}

void put_le32(Bytes& b, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Fills the rest of DATA's sector with harmless records and ends it with one that runs past.
void record_past_sector(Bytes& iso, const Where& w) {
  std::size_t at = w.data * 2048;
  while (iso[at] != 0) at += iso[at];
  const std::size_t end = (w.data + 1) * 2048;
  while (end - at > 200) {
    iso[at] = 200;
    iso[at + 32] = 1;
    iso[at + 33] = 'X';
    at += 200;
  }
  iso[at] = 255;
  iso[at + 32] = 1;
  iso[at + 33] = 'Y';
}

struct DamageCase {
  const char* name;
  std::function<void(Bytes&, const Where&)> damage;
  std::function<std::string(const Where&)> error;
};

std::string text(const char* sentence) { return sentence; }

const DamageCase DAMAGE_CASES[] = {
    {"TruncatedAtSector16", [](Bytes& b, const Where&) { b.resize(16 * 2048); },
     [](const Where&) { return text("the image ends before sector 16"); }},
    {"NoVolumeDescriptor", [](Bytes& b, const Where&) { b[16 * 2048 + 1] = 'X'; },
     [](const Where&) { return text("no ISO 9660 volume in sector 16"); }},
    {"NoPrimaryDescriptor", [](Bytes& b, const Where&) { b[16 * 2048] = 2; },
     [](const Where&) { return text("the volume descriptors hold no primary volume descriptor"); }},
    {"HugeRootExtent", [](Bytes& b, const Where&) { put_le32(b, 16 * 2048 + 156 + 2, 0x7FFFFF00); },
     [](const Where&) { return text("the root directory lies past the end of the image"); }},
    {"HugeRootSize", [](Bytes& b, const Where&) { put_le32(b, 16 * 2048 + 156 + 10, 0xFFFFFFFF); },
     [](const Where&) { return text("the root directory lies past the end of the image"); }},
    {"LogicalBlockOf512",
     [](Bytes& b, const Where&) { b[16 * 2048 + 128] = 0, b[16 * 2048 + 129] = 2; },
     [](const Where&) { return text("the volume's logical block size is 512 bytes, not 2048"); }},
    {"DirectoryPointsToItself",
     [](Bytes& b, const Where& w) {
       put_le32(b, w.data_record + 2, static_cast<std::uint32_t>(w.game));
     },
     [](const Where& w) {
       return "the directory at sector " + std::to_string(w.game) +
              " is reached a second time (a loop)";
     }},
    {"DirectoryPastTheEnd",
     [](Bytes& b, const Where& w) { put_le32(b, w.data_record + 2, 0x01000000); },
     [](const Where&) {
       return text("the directory at sector 16777216 lies past the end of the image");
     }},
    // A length of 0 ends the sector's records: the rest of DATA, 1ST.BIN among them, is gone.
    {"RecordLengthZero", [](Bytes& b, const Where& w) { b[w.index_record] = 0; },
     [](const Where&) { return text("no folder of the image holds 1ST.BIN"); }},
    {"RecordPastItsSector", record_past_sector,
     [](const Where& w) {
       return "directory record at sector " + std::to_string(w.data) + " runs past its sector";
     }},
    {"RecordShorterThanItsFields", [](Bytes& b, const Where& w) { b[w.data_record] = 20; },
     [](const Where& w) {
       return "directory record at sector " + std::to_string(w.game) + " is too short for its name";
     }},
    {"NameLongerThanItsRecord", [](Bytes& b, const Where& w) { b[w.index_record + 32] = 200; },
     [](const Where& w) {
       return "directory record at sector " + std::to_string(w.data) + " is too short for its name";
     }},
    {"FileExtentPastTheEnd",
     [](Bytes& b, const Where& w) { put_le32(b, w.index_record + 2, 0x00FFFFFF); },
     [](const Where&) {
       return text("'1ST.BIN' at sector 16777215 runs past the end of the image");
     }},
    {"FileSizePastTheEnd",
     [](Bytes& b, const Where& w) { put_le32(b, w.index_record + 10, 0x7FFFFFFF); },
     [](const Where& w) {
       return "'1ST.BIN' at sector " + std::to_string(w.index_extent) +
              " runs past the end of the image";
     }},
    {"FileInSeveralExtents", [](Bytes& b, const Where& w) { b[w.index_record + 25] |= 0x80; },
     [](const Where&) {
       return text(
           "'1ST.BIN' is recorded in several extents or interleaved, which this tool can't read");
     }},
    {"NoIndexFile", [](Bytes& b, const Where& w) { b[w.index_record + 33 + 6] = 'X'; },
     [](const Where&) { return text("no folder of the image holds 1ST.BIN"); }},
};

// The small image, as `name`.iso in the test's folder.
std::string small_iso(const std::string& name) {
  const TempDir& d = *DiscImageTest::dir_;
  fs::create_directories(d / "small/GAME/DATA");
  fs::create_directories(d / "small/AAA");
  d.write("small/AAA/README", "hello");
  d.write("small/GAME/DATA/1ST.BIN", std::string(300, 'i'));
  d.write("small/GAME/DATA/BGCG.PAK", std::string(5000, 'b'));
  const std::string iso = d / (name + ".iso");
  make_iso(d / "small", iso);
  return iso;
}

// A folder that can't be entered elsewhere in the tree doesn't hide the one holding 1ST.BIN.
TEST_F(DiscImageTest, ALoopElsewhereIsPassedOver) {
  const std::string iso = small_iso("loop-elsewhere");
  Bytes bytes = read_file(iso);
  const Where where = locate(bytes);
  const std::size_t aaa = le32(bytes, record_of(bytes, where.root, "AAA") + 2);
  const std::size_t readme = record_of(bytes, aaa, "README.;1");
  bytes[readme + 25] |= 0x02;  // now a folder, and the root once more
  put_le32(bytes, readme + 2, static_cast<std::uint32_t>(where.root));
  write_file(iso, bytes);
  DiscImage image;
  std::string error;
  ASSERT_TRUE(open_disc_image(iso, image, error)) << error;
  EXPECT_EQ(image.folder, "/GAME/DATA");
  EXPECT_EQ(image.files.size(), 2u);
  // Without 1ST.BIN, the loop is the reason.
  bytes[where.index_record + 33 + 6] = 'X';
  write_file(iso, bytes);
  EXPECT_FALSE(open_disc_image(iso, image, error));
  EXPECT_EQ(error, "the directory at sector " + std::to_string(where.root) +
                       " is reached a second time (a loop)");
}

class DamagedImages : public DiscImageTest, public ::testing::WithParamInterface<DamageCase> {};

// The same damage in the ISO, in Mode 1 and in Mode 2 Form 1 sectors.
TEST_P(DamagedImages, GiveTheirOneSentence) {
  const DamageCase& c = GetParam();
  const std::string iso = small_iso(c.name);
  Bytes bytes = read_file(iso);
  const Where where = locate(bytes);
  c.damage(bytes, where);
  write_file(iso, bytes);
  for (const char* mode : {"", "1", "2"}) {
    SCOPED_TRACE(*mode == 0 ? "cooked" : mode);
    std::string path = iso;
    if (*mode != 0) {
      path = iso + ".mode" + mode;
      make_image(std::string("--mode ") + mode, iso, path);
    }
    DiscImage image;
    std::string error;
    EXPECT_FALSE(open_disc_image(path, image, error));
    EXPECT_EQ(error, c.error(where));
    EXPECT_FALSE(image.state);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedImages, ::testing::ValuesIn(DAMAGE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct RawDamageCase {
  const char* name;
  const char* mode;
  std::function<void(Bytes&)> damage;
  const char* error;
};

const RawDamageCase RAW_DAMAGE_CASES[] = {
    {"ModeByteNeither1Nor2", "1", [](Bytes& b) { b[16 * 2352 + 15] = 3; },
     "sector 16 has the mode byte 3, neither Mode 1 nor Mode 2"},
    {"Form2VolumeSector", "2", [](Bytes& b) { b[16 * 2352 + 18] |= 0x20; },
     "sector 16 is a Mode 2 Form 2 sector, which holds no file system"},
    {"CutInsideSector16", "1", [](Bytes& b) { b.resize(16 * 2352 + 100); },
     "the image ends before sector 16"},
    // Without the sync of sector 16 the sync of sector 0 still tells the layout.
    {"NoSyncInSector16", "2",
     [](Bytes& b) {
       b[16 * 2352 + 5] = 0;
       b[16 * 2352 + 24 + 1] = 'X';
     },
     "no ISO 9660 volume in sector 16"},
};

class DamagedRawImages : public DiscImageTest,
                         public ::testing::WithParamInterface<RawDamageCase> {};

TEST_P(DamagedRawImages, GiveTheirOneSentence) {
  const RawDamageCase& c = GetParam();
  const TempDir& d = *dir_;
  const std::string path = d / (std::string("raw-") + c.name);
  make_image(std::string("--mode ") + c.mode, d / "disc.iso", path);
  Bytes bytes = read_file(path);
  c.damage(bytes);
  write_file(path, bytes);
  DiscImage image;
  std::string error;
  EXPECT_FALSE(open_disc_image(path, image, error));
  EXPECT_EQ(error, c.error);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedRawImages, ::testing::ValuesIn(RAW_DAMAGE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct CueCase {
  const char* name;
  const char* sheet;
  const char* error;
};

const CueCase CUE_CASES[] = {
    {"NamesAMissingFile", "FILE \"gone.bin\" BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n",
     "the cue sheet names 'gone.bin', which is missing"},
    {"NamesAFolder", "FILE \"tree\" BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n",
     "the cue sheet names 'tree', which can't be opened (is a folder)"},
    {"TrackPastItsFile",
     "FILE \"disc.iso\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
     " TRACK 02 MODE1/2048\n  INDEX 01 90:00:00\n",
     "the data track begins past the end of 'disc.iso'"},
    // The sheet says Mode 1 raw sectors, the file holds cooked ones.
    {"WrongModeForItsFile", "FILE \"disc.iso\" BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n",
     "no ISO 9660 volume in sector 16"},
    {"DamagedLine", "FILE \"disc.iso\" BINARY\n TRACK 01 MODE1/2048\n  INDEX 01 0:0\n",
     "line 3 of the cue sheet is damaged"},
};

class DamagedCueSheets : public DiscImageTest, public ::testing::WithParamInterface<CueCase> {};

TEST_P(DamagedCueSheets, GiveTheirOneSentence) {
  const CueCase& c = GetParam();
  const std::string path = *dir_ / (std::string(c.name) + ".cue");
  dir_->write(std::string(c.name) + ".cue", c.sheet);
  DiscImage image;
  std::string error;
  EXPECT_TRUE(looks_like_disc_image(path));
  EXPECT_FALSE(open_disc_image(path, image, error));
  EXPECT_EQ(error, c.error);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedCueSheets, ::testing::ValuesIn(CUE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiscImageTest, AMissingImageSaysSo) {
  DiscImage image;
  std::string error;
  EXPECT_FALSE(open_disc_image(*dir_ / "nothing.bin", image, error));
  EXPECT_EQ(error, "it can't be opened (no such file)");
}

// The system area of an ISO may hold the bytes of a raw sector's sync and header; the volume
// in the cooked sector 16 still tells what the image is.
TEST_F(DiscImageTest, AnIsoWithSyncBytesInItsSystemAreaStaysCooked) {
  Bytes iso = read_file(*dir_ / "disc.iso");
  const Bytes raw_start = read_file(*dir_ / "mode1.img");
  std::copy_n(raw_start.begin(), 24, iso.begin());
  write_file(*dir_ / "sync-in-system-area.iso", iso);
  DiscImage image;
  std::string error;
  ASSERT_TRUE(open_disc_image(*dir_ / "sync-in-system-area.iso", image, error)) << error;
  EXPECT_EQ(image.track.mode, TrackMode::Mode1Cooked);
  EXPECT_EQ(image.folder, "/GAME/DATA");
}

// A cue sheet in lower case naming its file in another letter case, in the sheet's folder
// whatever the current folder is.
TEST_F(DiscImageTest, CueSheetFindsItsFileInAnyLetterCase) {
  dir_->write("lower.cue", "file DISC.ISO binary\n  track 01 mode1/2048\n    index 01 00:00:00\n");
  DiscImage image;
  std::string error;
  ASSERT_TRUE(open_disc_image(*dir_ / "lower.cue", image, error)) << error;
  EXPECT_EQ(image.data_path, *dir_ / "disc.iso");
  EXPECT_EQ(image.folder, "/GAME/DATA");
}

}  // namespace
