// The manifest's JSON form: what is written reads back as the same records, optional fields
// stay absent or null as they were, and text that is not a manifest is refused with a reason.
#include "driver/manifest.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// The tests below reach into this sample by index, so new records belong at the end of each list.
// Between them the records hold optional fields both ways: the first archive has no image and the
// second has one, and item, reason and renamed_from are each set in one picture and empty in
// another.
Manifest sample_manifest() {
  Manifest m;
  m.version = "9.8.7";
  m.sources = {{"disc", "folder"}, {"other/SSCG.PAK", "archive"}};
  m.options = {"bmp", true, {"BGCG", "SSCG"}};
  ManifestArchive bgcg;
  bgcg.name = "BGCG";
  bgcg.path = "disc/BGCG.PAK";
  bgcg.folder = "BGCG";
  bgcg.size = 5'000'000'000;  // beyond 32 bits
  bgcg.crc32 = 0xFFFFFFFFu;
  bgcg.pictures.push_back({"BGCG/BGCG000.bmp", "BGCG000", std::nullopt, 0, std::nullopt, 4096, 6144,
                           0x80000001u, 640, 240, "written", std::nullopt});
  bgcg.pictures.push_back({std::nullopt, "BGCG001", std::nullopt, 1, std::nullopt, 10240, 300, 7, 0,
                           0, "skipped", "picture record is truncated"});
  bgcg.skipped_units.push_back({"CHARCG bundle 3", 3, "bundle holds no item count"});
  ManifestArchive sscg;
  sscg.name = "SSCG";
  sscg.source = 1;
  sscg.path = "SSCG.PAK";
  sscg.folder = "SSCG~2";
  sscg.image = ManifestImageExtent{"game.cue", "game.bin", 2, "MODE2/2352", 1234, 99};
  // The escapes are UTF-8 bytes, three for each of two characters, so text outside ASCII makes the
  // round trip too. A hex escape takes in every hex digit that follows it; here the "~" ends the
  // last one before the 2.
  sscg.pictures.push_back({"SSCG~2/\xE8\xA1\xA8\xE7\xB4\x99~2.bmp", "\xE8\xA1\xA8\xE7\xB4\x99~2",
                           "\xE8\xA1\xA8\xE7\xB4\x99", 4, 2, 2048, 3512, 1, 0, 0, "empty",
                           std::nullopt});
  m.archives = {bgcg, sscg};
  return m;
}

void expect_same(const ManifestPicture& a, const ManifestPicture& b) {
  EXPECT_EQ(a.file, b.file);
  EXPECT_EQ(a.stem, b.stem);
  EXPECT_EQ(a.renamed_from, b.renamed_from);
  EXPECT_EQ(a.unit, b.unit);
  EXPECT_EQ(a.item, b.item);
  EXPECT_EQ(a.offset, b.offset);
  EXPECT_EQ(a.length, b.length);
  EXPECT_EQ(a.crc32, b.crc32);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.reason, b.reason);
}

TEST(Manifest, ReadsBackWhatItWrote) {
  const Manifest m = sample_manifest();
  Manifest back;
  std::string error;
  // The later lines index into back, so a failed read has to end the test here; the reader's own
  // reason is printed with it.
  ASSERT_TRUE(manifest_from_json(manifest_to_json(m), back, error)) << error;
  EXPECT_EQ(back.version, m.version);
  ASSERT_EQ(back.sources.size(), 2u);
  EXPECT_EQ(back.sources[1].path, "other/SSCG.PAK");
  EXPECT_EQ(back.sources[1].kind, "archive");
  EXPECT_EQ(back.options.format, "bmp");
  EXPECT_TRUE(back.options.half_width);
  EXPECT_EQ(back.options.only, m.options.only);
  ASSERT_EQ(back.archives.size(), 2u);
  for (std::size_t a = 0; a < 2; ++a) {
    const ManifestArchive& want = m.archives[a];
    const ManifestArchive& got = back.archives[a];
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.source, want.source);
    EXPECT_EQ(got.path, want.path);
    EXPECT_EQ(got.folder, want.folder);
    EXPECT_EQ(got.size, want.size);
    EXPECT_EQ(got.crc32, want.crc32);
    // Only the presence of the image is compared here; two of its values are checked after the
    // loop.
    EXPECT_EQ(got.image.has_value(), want.image.has_value());
    ASSERT_EQ(got.pictures.size(), want.pictures.size());
    for (std::size_t p = 0; p < want.pictures.size(); ++p) {
      expect_same(got.pictures[p], want.pictures[p]);
    }
    ASSERT_EQ(got.skipped_units.size(), want.skipped_units.size());
  }
  EXPECT_EQ(back.archives[0].skipped_units[0].label, "CHARCG bundle 3");
  EXPECT_EQ(back.archives[0].skipped_units[0].reason, "bundle holds no item count");
  EXPECT_EQ(back.archives[1].image->mode, "MODE2/2352");
  EXPECT_EQ(back.archives[1].image->extent_sector, 1234);
}

TEST(Manifest, WritesNullsAndLeavesOutAbsentFields) {
  // Parsed with the JSON library and not with manifest_from_json: a null item and a left-out
  // reason are both empty optionals in the record, so only the JSON itself tells them apart.
  const nlohmann::json j = nlohmann::json::parse(manifest_to_json(sample_manifest()));
  const nlohmann::json& written = j["archives"][0]["pictures"][0];
  EXPECT_TRUE(written["item"].is_null());
  EXPECT_FALSE(written.contains("reason"));
  EXPECT_FALSE(written.contains("renamed_from"));
  EXPECT_FALSE(j["archives"][0].contains("image"));
  const nlohmann::json& skipped = j["archives"][0]["pictures"][1];
  EXPECT_TRUE(skipped["file"].is_null());
  EXPECT_EQ(skipped["reason"], "picture record is truncated");
  EXPECT_EQ(j["archives"][1]["pictures"][0]["item"], 2);
}

TEST(Manifest, RefusesWhatIsNotAManifest) {
  const std::string good = manifest_to_json(sample_manifest());
  std::string other_tool = good;
  // The count 9 is the length of "pak2bmp" with its two quotes. The result is still well-formed
  // JSON, so it can be refused only for its contents; if the text weren't found, replace would
  // throw.
  other_tool.replace(other_tool.find("\"pak2bmp\""), 9, "\"pak2png\"");
  std::string missing_field = good;
  // Renaming the first "stem" key leaves a picture without a required field and with an unknown
  // one in its place.
  missing_field.replace(missing_field.find("\"stem\""), 6, "\"stam\"");
  for (const std::string& text : {std::string("{"), std::string("[]"), other_tool, missing_field,
                                  good.substr(0, good.size() / 2)}) {
    Manifest m;
    std::string error;
    EXPECT_FALSE(manifest_from_json(text, m, error)) << text.substr(0, 60);
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
