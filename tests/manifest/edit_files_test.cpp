// Finding the files people saved for the pictures of an extract: the names and formats that
// count as a picture's file, what is unknown (with the nearest picture) and what is passed over,
// several folders of edits and the records of their own manifests, and the archives that one
// extract holds twice.
#include "manifest/edit_files.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "manifest/describe.h"
#include "manifest/manifest_file.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Builds the record of a picture that was extracted with these bytes. The recorded size and CRC-32
// come from file_bytes, so a file on disk counts as unchanged when it holds just those bytes.
ManifestPicture written(const std::string& folder, const std::string& stem, std::int64_t offset,
                        const Bytes& file_bytes) {
  ManifestPicture p;
  p.file = folder + "/" + stem + ".png";
  p.stem = stem;
  p.offset = offset;
  p.length = 100;
  // The value follows from the offset, so pictures of one archive differ while two manifests built
  // alike agree: offsets 0, 2048 and 4096 give 0, 14336 and 28672.
  p.crc32 = static_cast<std::uint32_t>(offset) * 7;
  p.width = 2;
  p.height = 1;
  p.status = "written";
  p.file_size = static_cast<std::int64_t>(file_bytes.size());
  p.file_crc32 = crc32_of(file_bytes.data(), file_bytes.size());
  return p;
}

// Pictures take the order of stems, and tests refer to them by that index. Each lies 2048 bytes
// after the one before, and all of them record the same file_bytes.
ManifestArchive archive(const std::string& name, const std::string& folder,
                        const std::vector<std::string>& stems, const Bytes& file_bytes) {
  ManifestArchive a;
  a.name = name;
  a.folder = folder;
  a.path = "disc/" + name + ".PAK";
  a.size = 4096;
  // Size and CRC are fixed, so two archives built here with the same name and stems pass for the
  // same one until a test alters a field.
  a.crc32 = 99;
  for (std::size_t i = 0; i < stems.size(); ++i) {
    a.pictures.push_back(written(folder, stems[i], static_cast<std::int64_t>(i) * 2048, file_bytes));
  }
  return a;
}

// These bytes are no real PNG. The tests that use them depend on names and recorded bytes, not on
// decoded pixels.
const Bytes ORIGINAL = {'o', 'r', 'i', 'g', 'i', 'n', 'a', 'l'};

// The order matters to the tests below: picture 0 is TELOP001, 1 is TELOP002 and 2 is Title.
Manifest telop_manifest() {
  Manifest m;
  m.version = "1";
  m.archives.push_back(archive("TELOPCG", "TELOPCG", {"TELOP001", "TELOP002", "Title"}, ORIGINAL));
  return m;
}

// Creates the parent folders first, since a stream can't open a file in a missing one. A file
// already there is replaced, which lets a test overwrite a manifest.
void write_bytes(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_manifest(const fs::path& folder, const Manifest& m) {
  const std::string text = manifest_to_json(m);
  write_bytes(folder / "manifest.json", Bytes(text.begin(), text.end()));
}

// The search result flattened to text, so that one comparison covers both folder and file. An
// entry reads "1:TELOPCG/TELOP002.png", where 1 is the index of the folder of edits.
struct Found {
  std::vector<std::vector<std::string>> files;  // per picture of the first archive
  std::vector<std::pair<std::string, std::string>> unknown;  // file, nearest
};

// Opens the folders and searches them in the order given. A failed opening is recorded with
// EXPECT, because ASSERT can't be used in a function that returns a value, and an empty Found
// comes back.
Found find(const std::vector<std::string>& folders) {
  Result<EditFolders> opened = open_edit_folders(folders);
  EXPECT_TRUE(opened.ok());
  Found found;
  if (!opened) return found;
  const EditFiles files = find_edit_files(*opened);
  for (const auto& picture : files.found.at(0)) {
    std::vector<std::string> names;
    for (const FoundFile& f : picture) {
      names.push_back(std::to_string(f.folder) + ":" + f.file);
      // Comparing as fs::path rather than as text keeps a doubled separator from mattering, as the
      // folders are passed with a trailing slash.
      EXPECT_EQ(fs::path(f.path), fs::path(folders[f.folder]) / f.file);
    }
    found.files.push_back(names);
  }
  for (const UnknownFile& u : files.unknown) {
    found.unknown.emplace_back(std::to_string(u.folder) + ":" + u.file, u.nearest);
  }
  return found;
}

// Which names count as a picture's file, one name a case.
TEST(EditFiles, APicturesFileIsFoundInEitherFormatAndAnyLetterCase) {
  struct Case {
    const char* name;
    int picture;          // whose file it is, or -1
    const char* nearest;  // for an unknown file; nullptr: passed over
  };
  // Three outcomes are covered: a stem and extension that match in any letter case, a .png or .bmp
  // with an unknown stem, which gets a nearest picture however little it resembles one (mine.png
  // gets Title), and names passed over without a word.
  const std::vector<Case> cases = {
      {"TELOP002.png", 1, nullptr},
      {"TELOP002.PNG", 1, nullptr},
      {"TELOP002.bmp", 1, nullptr},
      {"telop002.Bmp", 1, nullptr},
      {"TITLE.png", 2, nullptr},
      {"TELOP002 copy.png", -1, "TELOPCG/TELOP002"},
      {"TELOP01.BMP", -1, "TELOPCG/TELOP001"},
      {"mine.png", -1, "TELOPCG/Title"},
      {"notes.txt", -1, nullptr},
      {"TELOP002.psd", -1, nullptr},
      {"TELOP002.png.bak", -1, nullptr},
      {"TELOP002", -1, nullptr},
      {".png", -1, nullptr},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so that a file from an earlier one can't turn up in this
    // one's results.
    TempDir dir;
    write_manifest(dir.path, telop_manifest());
    write_bytes(dir.path / "TELOPCG" / c.name, {1, 2, 3});
    // A page beside the manifest must not be reported: the checks below allow no unknown file
    // except the case's own.
    write_bytes(dir.path / "index.html", {'<'});
    const Found found = find({dir / ""});
    // All three pictures are checked, so a file credited to the wrong picture fails as well as one
    // that is missed.
    for (int p = 0; p < 3; ++p) {
      const std::vector<std::string> wanted =
          p == c.picture ? std::vector<std::string>{std::string("0:TELOPCG/") + c.name}
                         : std::vector<std::string>{};
      EXPECT_EQ(found.files.at(static_cast<std::size_t>(p)), wanted) << c.name;
    }
    if (c.nearest == nullptr) {
      EXPECT_TRUE(found.unknown.empty()) << c.name;
    } else {
      EXPECT_EQ(found.unknown, (std::vector<std::pair<std::string, std::string>>{
                                   {std::string("0:TELOPCG/") + c.name, c.nearest}}))
          << c.name;
    }
  }
}

TEST(EditFiles, AFolderUnderAPicturesNameIsFoundAndOtherFoldersArePassedOver) {
  TempDir dir;
  write_manifest(dir.path, telop_manifest());
  fs::create_directories(dir.path / "TELOPCG" / "TELOP001.png");
  // As a file this name would be unknown, like stray.bmp in the next test; as a directory it must
  // not be reported.
  fs::create_directories(dir.path / "TELOPCG" / "old.png");
  const Found found = find({dir / ""});
  EXPECT_EQ(found.files.at(0), std::vector<std::string>{"0:TELOPCG/TELOP001.png"});
  EXPECT_TRUE(found.unknown.empty());
}

TEST(EditFiles, EveryFolderOfEditsIsSearchedInItsOrder) {
  TempDir a;
  TempDir b;
  TempDir c;
  // Only the first folder gets a manifest. Files in b and c are matched against the pictures it
  // lists.
  write_manifest(a.path, telop_manifest());
  write_bytes(a.path / "TELOPCG" / "TELOP001.png", ORIGINAL);
  write_bytes(a.path / "TELOPCG" / "TELOP002.bmp", {5});
  write_bytes(b.path / "TELOPCG" / "TELOP002.png", {6});
  write_bytes(c.path / "TELOPCG" / "TELOP002.png", {6});
  write_bytes(c.path / "TELOPCG" / "stray.bmp", {6});
  const Found found = find({a / "", b / "", c / ""});
  EXPECT_EQ(found.files.at(0), std::vector<std::string>{"0:TELOPCG/TELOP001.png"});
  // Nothing is merged at this stage: b and c hold identical bytes for TELOP002, yet both are
  // listed, in folder order.
  EXPECT_EQ(found.files.at(1), (std::vector<std::string>{
                                   "0:TELOPCG/TELOP002.bmp", "1:TELOPCG/TELOP002.png",
                                   "2:TELOPCG/TELOP002.png"}));
  EXPECT_EQ(found.unknown, (std::vector<std::pair<std::string, std::string>>{
                               {"2:TELOPCG/stray.bmp", "TELOPCG/Title"}}));
}

// A file is unchanged when it holds the bytes recorded for its picture, whatever its name; in a
// later folder with a manifest of its own, by that manifest's records.
TEST(EditFiles, AFileIsComparedWithTheRecordOfItsOwnFolder) {
  TempDir a;
  TempDir b;
  TempDir c;
  write_manifest(a.path, telop_manifest());
  // b was extracted by someone else as BMP: other bytes, and its own records of them.
  const Bytes theirs = {'B', 'M', 1};
  Manifest b_manifest = telop_manifest();
  b_manifest.options.format = "bmp";
  // The new records describe three-byte files, but the archive's own name, size and CRC stay those
  // of a's manifest, so b still counts as an extract of the same disc.
  b_manifest.archives[0] = archive("TELOPCG", "TELOPCG", {"TELOP001", "TELOP002", "Title"}, theirs);
  // A later manifest's paths are never followed: only its records are read.
  b_manifest.archives[0].folder = "../../elsewhere";
  // The files of b are nevertheless expected under TELOPCG, the folder that a's manifest gives.
  for (ManifestPicture& p : b_manifest.archives[0].pictures) p.file = "/etc/passwd";
  write_manifest(b.path, b_manifest);
  write_bytes(a.path / "TELOPCG" / "TELOP001.PNG", ORIGINAL);  // another name, the same bytes
  write_bytes(a.path / "TELOPCG" / "TELOP002.png", {9});
  write_bytes(b.path / "TELOPCG" / "TELOP001.bmp", theirs);
  // These are the original bytes by a's records, but b's own records apply here, so the file
  // counts as edited.
  write_bytes(b.path / "TELOPCG" / "TELOP002.bmp", ORIGINAL);
  write_bytes(c.path / "TELOPCG" / "TELOP001.png", ORIGINAL);  // c has no manifest: a's records
  // Matches b's records, which have no say over c; against a's records it is an edit.
  write_bytes(c.path / "TELOPCG" / "TELOP002.png", theirs);

  const std::vector<std::string> paths = {a / "", b / "", c / ""};
  Result<EditFolders> opened = open_edit_folders(paths);
  ASSERT_TRUE(opened.ok());
  const EditFiles files = find_edit_files(*opened);
  std::vector<std::string> states;
  for (const auto& picture : files.found.at(0)) {
    for (const FoundFile& f : picture) {
      const Result<FileState> state = found_state(*opened, f);
      ASSERT_TRUE(state.ok()) << f.path;
      states.push_back(std::to_string(f.folder) + ":" + f.file +
                       (*state == FileState::Unchanged ? " unchanged" : " edited"));
    }
  }
  // The order is by picture and then by folder. Title has no files, so it adds nothing.
  EXPECT_EQ(states, (std::vector<std::string>{
                        "0:TELOPCG/TELOP001.PNG unchanged", "1:TELOPCG/TELOP001.bmp unchanged",
                        "2:TELOPCG/TELOP001.png unchanged", "0:TELOPCG/TELOP002.png edited",
                        "1:TELOPCG/TELOP002.bmp edited", "2:TELOPCG/TELOP002.png edited"}));
}

TEST(EditFiles, ALaterManifestOfAnotherDiscIsRefused) {
  TempDir a;
  TempDir b;
  write_manifest(a.path, telop_manifest());
  Manifest other = telop_manifest();
  // The CRC goes from 99 to 98 while name, size and pictures stay equal, so the CRC alone has to
  // give the other disc away.
  other.archives[0].crc32 ^= 1;
  write_manifest(b.path, other);
  const std::vector<std::string> paths = {a / "", b / ""};
  Result<EditFolders> opened = open_edit_folders(paths);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().code, ErrorCode::ManifestOtherDisc);
  // The subject is the later manifest, the one refused; the detail carries the archive that
  // disagrees and the first manifest it was compared with.
  EXPECT_EQ(opened.error().subject, join_path(b / "", "manifest.json"));
  EXPECT_EQ(opened.error().detail.name, "TELOPCG");
  EXPECT_EQ(opened.error().detail.other, join_path(a / "", "manifest.json"));

  // A later manifest that can't be read is told as the first one's would be.
  write_bytes(b.path / "manifest.json", {'{'});
  opened = open_edit_folders(paths);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().code, ErrorCode::ManifestNotJson);
}

TEST(EditFiles, AnArchiveFromTwoSourcesIsOneArchiveOnlyWhenItsBytesAreTheSame) {
  Manifest m = telop_manifest();
  // Empty file bytes make the recorded file sizes and CRCs differ from those of archive 0. The two
  // must still be the same archive, since those records describe the extracted files and not the
  // archive.
  m.archives.push_back(archive("TELOPCG", "TELOPCG~2", {"TELOP001", "TELOP002", "Title"}, {}));
  m.archives.push_back(archive("BGCG", "BGCG", {"BGCG000"}, {}));
  m.archives.push_back(m.archives[0]);
  m.archives.back().folder = "TELOPCG~3";
  m.archives.back().crc32 ^= 1;  // another version of the archive
  // The archive asked about comes first in the answer, so 0 gives {0, 1} and 1 gives {1, 0}.
  EXPECT_EQ(same_archives(m, 0), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(same_archives(m, 1), (std::vector<std::size_t>{1, 0}));
  EXPECT_EQ(same_archives(m, 3), (std::vector<std::size_t>{3}));
  ManifestArchive moved = m.archives[0];
  // Equal name, size and CRC aren't enough: Title moves from offset 4096 to 6144, and the archives
  // no longer match.
  moved.pictures[2].offset += 2048;
  EXPECT_FALSE(same_archive(m.archives[0], moved));

  // The files of both folders are the picture's, the first folder of edits first.
  TempDir a;
  TempDir b;
  write_manifest(a.path, m);
  write_bytes(a.path / "TELOPCG~2" / "TELOP002.png", {1});
  write_bytes(b.path / "TELOPCG" / "TELOP002.png", {2});
  write_bytes(a.path / "TELOPCG" / "TELOP002.png", {3});
  const std::vector<std::string> paths = {a / "", b / ""};
  Result<EditFolders> opened = open_edit_folders(paths);
  ASSERT_TRUE(opened.ok());
  const EditFiles files = find_edit_files(*opened);
  std::vector<std::string> names;
  for (const FoundFile& f : files_of(files, same_archives(m, 0), 1)) {
    names.push_back(std::to_string(f.folder) + ":" + f.file);
  }
  // Folders of edits come before archives in the order. Going archive by archive would put
  // "1:TELOPCG/TELOP002.png" second instead of last.
  EXPECT_EQ(names, (std::vector<std::string>{"0:TELOPCG/TELOP002.png", "0:TELOPCG~2/TELOP002.png",
                                             "1:TELOPCG/TELOP002.png"}));
}

// Uncompressed pictures of 2 x 1 pixels, as an editor may save them.
Bytes bmp24(std::uint8_t r0, std::uint8_t g0, std::uint8_t b0) {
  // The file size of 62 is 54 bytes of headers plus one row of 8. The resize below fills the
  // remaining header fields with zeros, among them the compression field, where zero means
  // uncompressed.
  Bytes b = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0,
             1, 0, 24, 0};
  b.resize(54, 0);
  const Bytes row = {b0, g0, r0, 0, 0, 255, 0, 0};  // blue, green, red; padded to 4 bytes
  b.insert(b.end(), row.begin(), row.end());
  return b;
}

// Appends one PNG chunk: big-endian length, kind, data, CRC. The length counts the data alone,
// while the CRC covers kind and data. Kind must have at least four characters.
void append_chunk(Bytes& png, const char* kind, const Bytes& data) {
  const auto n = static_cast<std::uint32_t>(data.size());
  png.insert(png.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                         static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
  Bytes body(kind, kind + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  const auto crc = static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
  png.insert(png.end(), {static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
                         static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)});
}

Bytes png_rgb(std::uint8_t r0, std::uint8_t g0, std::uint8_t b0) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  append_chunk(png, "IHDR", {0, 0, 0, 2, 0, 0, 0, 1, 8, 2, 0, 0, 0});
  // A filter byte of 0, then two pixels in red, green, blue order without padding. The second
  // pixel is pure red, as in bmp24, so only the arguments can make the two pictures differ.
  const Bytes rows = {0, r0, g0, b0, 255, 0, 0};
  Bytes packed(compressBound(static_cast<uLong>(rows.size())));
  // On entry compress reads the room available from size, and on return it holds the bytes used.
  // Packed is cut to that, or the chunk would carry trailing zeros.
  uLongf size = static_cast<uLongf>(packed.size());
  EXPECT_EQ(compress(packed.data(), &size, rows.data(), static_cast<uLong>(rows.size())), Z_OK);
  packed.resize(size);
  append_chunk(png, "IDAT", packed);
  append_chunk(png, "IEND", {});
  return png;
}

TEST(EditFiles, APngAndABmpOfTheSamePixelsAreOneEdit) {
  TempDir dir;
  write_bytes(dir.path / "a.png", png_rgb(16, 32, 248));
  write_bytes(dir.path / "a.bmp", bmp24(16, 32, 248));
  // Dropping the low three bits makes both files equal: 17 and 16 give 2, 35 and 32 give 4, 251
  // and 248 give 31. In other.bmp, 24 gives 3, a different red.
  write_bytes(dir.path / "near.bmp", bmp24(17, 35, 251));  // the same at 5 bits a channel
  write_bytes(dir.path / "other.bmp", bmp24(24, 32, 248));
  write_bytes(dir.path / "broken.png", {0x89, 'P', 'N', 'G'});
  EXPECT_EQ(same_picture_files(dir / "a.png", dir / "a.bmp").value(), true);
  EXPECT_EQ(same_picture_files(dir / "a.png", dir / "near.bmp").value(), true);
  EXPECT_EQ(same_picture_files(dir / "a.bmp", dir / "other.bmp").value(), false);
  const Result<bool> broken = same_picture_files(dir / "a.png", dir / "broken.png");
  ASSERT_FALSE(broken.ok());
  // The error has to name the file that failed, not the readable one it was compared with.
  EXPECT_EQ(broken.error().subject, dir / "broken.png");
}

}  // namespace
