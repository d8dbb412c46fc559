// The manifest's JSON form: what is written reads back as the same records, optional fields
// stay absent or null as they were, keys in any order and keys of no meaning here are read past,
// and text that is not a manifest is refused with a reason that says what is wrong where.
#include "manifest/manifest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "texts/error_texts.h"

namespace {

// Round-trips manifests through manifest_to_json and manifest_from_json, then feeds the reader
// damaged text and compares the reason it gives. The tests all start from the manifest built here,
// which is made afresh on each call, so no test can disturb another. Some change its JSON as a
// parsed tree and some as plain text, before the reader sees it. Expected reasons and JSON
// pointers further down name records by position, such as archives[0].pictures[1], so new sample
// records belong at the end of their lists, and changed values must be followed up in the tests
// that quote them.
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
  // The numbers are picked to show a lossy path. 0x80000001 has the top bit set, so a signed
  // 32-bit step would turn it negative, and the time in nanoseconds is far beyond 2^53, so a step
  // through a double would lose its last digits. The room of 0 is a value that is there, not an
  // absent one.
  bgcg.pictures.push_back({"BGCG/BGCG000.bmp", "BGCG000", std::nullopt, 0, std::nullopt, 4096, 6144,
                           0x80000001u, 640, 240, "written", std::nullopt, 40'210, 0xABCDEF12u,
                           1'798'790'400'123'456'789, 0});
  // The counterpart of the picture above: no file, hence no file size, checksum or time, but a
  // reason. Between them the two pictures have most optional fields once present and once absent.
  bgcg.pictures.push_back({std::nullopt, "BGCG001", std::nullopt, 1, std::nullopt, 10240, 300, 7, 0,
                           0, "skipped", "picture record is truncated", std::nullopt, std::nullopt,
                           std::nullopt, 1'536});
  bgcg.skipped_units.push_back({"CHARCG bundle 3", 3, "bundle holds no item count"});
  ManifestArchive sscg;
  sscg.name = "SSCG";
  sscg.source = 1;
  sscg.path = "SSCG.PAK";
  sscg.folder = "SSCG~2";
  // Only this archive has an image extent; the one above leaves it empty, so both forms are
  // written. Its size and crc32 are not set here and keep their defaults.
  sscg.image = ManifestImageExtent{"game.cue", "game.bin", 2, "MODE2/2352", 1234, 99};
  // The stem holds UTF-8 beyond ASCII, which has to come back byte for byte. This is also the only
  // sample picture with an item and with renamed_from, and the only one whose room is absent.
  sscg.pictures.push_back({"SSCG~2/\xE8\xA1\xA8\xE7\xB4\x99~2.bmp", "\xE8\xA1\xA8\xE7\xB4\x99~2",
                           "\xE8\xA1\xA8\xE7\xB4\x99", 4, 2, 2048, 3512, 1, 0, 0, "empty",
                           std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  m.archives = {bgcg, sscg};
  return m;
}

// Compares field by field, so that a failure names the field that differs, which a single == would
// not. Optional fields are compared as optionals: two empty ones match, while an empty one and a
// present 0 do not. A field added to ManifestPicture needs its line here.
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
  EXPECT_EQ(a.file_size, b.file_size);
  EXPECT_EQ(a.file_crc32, b.file_crc32);
  EXPECT_EQ(a.file_time_ns, b.file_time_ns);
  EXPECT_EQ(a.room, b.room);
}

TEST(Manifest, ReadsBackWhatItWrote) {
  const Manifest m = sample_manifest();
  const Result<Manifest> read = manifest_from_json(manifest_to_json(m));
  // ASSERT and not EXPECT, because the manifest is taken out of the result just below and a failed
  // read has none to give.
  ASSERT_TRUE(read.ok()) << manifest_reason(read.error());
  const Manifest& back = *read;
  EXPECT_EQ(back.version, m.version);
  ASSERT_EQ(back.sources.size(), 2u);
  EXPECT_EQ(back.sources[1].path, "other/SSCG.PAK");
  EXPECT_EQ(back.sources[1].kind, "archive");
  EXPECT_EQ(back.options.format, "bmp");
  EXPECT_TRUE(back.options.half_width);
  EXPECT_EQ(back.options.only, m.options.only);
  // The loop indexes both archives, so the count has to be settled first; the same holds for the
  // pictures inside it.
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
    // Only the presence of the extent is compared here; two of its fields are checked by value
    // after the loop, and ReadsEveryFieldBackExactly compares whole manifests.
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
  const nlohmann::json j = nlohmann::json::parse(manifest_to_json(sample_manifest()));
  const nlohmann::json& written = j["archives"][0]["pictures"][0];
  // Two kinds of absence are told apart: item and file keep their key with the value null, while
  // reason, renamed_from, image, room and the three file_ fields lose the key altogether.
  EXPECT_TRUE(written["item"].is_null());
  // Asked with contains, since operator[] on a const json must not be given a key that isn't
  // there.
  EXPECT_FALSE(written.contains("reason"));
  EXPECT_FALSE(written.contains("renamed_from"));
  EXPECT_FALSE(j["archives"][0].contains("image"));
  const nlohmann::json& skipped = j["archives"][0]["pictures"][1];
  EXPECT_TRUE(skipped["file"].is_null());
  EXPECT_EQ(skipped["reason"], "picture record is truncated");
  EXPECT_FALSE(skipped.contains("file_size") || skipped.contains("file_crc32") ||
               skipped.contains("file_time_ns"));
  EXPECT_EQ(j["archives"][1]["pictures"][0]["item"], 2);
  // A room of 0 is written out. A writer that tested the number and not the optional's presence
  // would drop it, and it would read back as absent.
  EXPECT_EQ(written["room"], 0);
  EXPECT_EQ(skipped["room"], 1'536);
  EXPECT_FALSE(j["archives"][1]["pictures"][0].contains("room"));
}

// The manifests of earlier versions recorded nothing of the files written: they still read.
TEST(Manifest, ReadsAManifestWithoutTheFilesRecords) {
  // The ordered form keeps the keys in the order they were written, so the text read below differs
  // from the writer's in the erased keys and not in their order.
  nlohmann::ordered_json j = nlohmann::ordered_json::parse(manifest_to_json(sample_manifest()));
  nlohmann::ordered_json& written = j["archives"][0]["pictures"][0];
  // Makes sure the keys are there to begin with: erasing a key that is absent does nothing, and
  // after a change of key name the test would pass without testing anything.
  ASSERT_EQ(written["file_size"], 40'210);
  ASSERT_EQ(written["file_crc32"], 0xABCDEF12u);
  for (const char* key : {"file_size", "file_crc32", "file_time_ns"}) written.erase(key);
  const Result<Manifest> read = manifest_from_json(j.dump(1));
  ASSERT_TRUE(read.ok()) << manifest_reason(read.error());
  const Manifest& back = *read;
  const ManifestPicture& picture = back.archives[0].pictures[0];
  // Each optional is tested for presence, not for its number, so a field wrongly filled with 0
  // would fail here too.
  EXPECT_FALSE(picture.file_size || picture.file_crc32 || picture.file_time_ns);
  // The picture's own crc32 is a separate field from file_crc32 and must survive the loss of the
  // latter.
  EXPECT_EQ(picture.crc32, 0x80000001u);
  // Writing the manifest again must not bring the key back, neither as null nor as 0.
  EXPECT_FALSE(nlohmann::json::parse(manifest_to_json(back))["archives"][0]["pictures"][0].contains(
      "file_size"));
}

TEST(Manifest, RefusesWhatIsNotAManifest) {
  const std::string good = manifest_to_json(sample_manifest());
  std::string other_tool = good;
  // The 9 characters replaced are the seven letters and both quotes. The text stays valid JSON
  // with all its records, so the tool's name alone is the ground for refusal.
  other_tool.replace(other_tool.find("\"pak2bmp\""), 9, "\"pak2png\"");
  std::string missing_field = good;
  // Renames the first "stem" only. The misspelled key is one the reader passes over, so what makes
  // the text bad is the required key now missing from that record.
  missing_field.replace(missing_field.find("\"stem\""), 6, "\"stam\"");
  for (const std::string& text : {std::string("{"), std::string("[]"), other_tool, missing_field,
                                  good.substr(0, good.size() / 2)}) {
    const Result<Manifest> read = manifest_from_json(text);
    ASSERT_FALSE(read.ok()) << text.substr(0, 60);
    // Only asks that there is a reason; the exact wording is held by SaysWhatIsWrongAndWhere and
    // the tests after it.
    EXPECT_FALSE(manifest_reason(read.error()).empty());
  }
}

// Every optional field both there and absent or null: a picture with a file, item, reason and
// stem taken from another, one with none; an archive with its extent in an image, one without.
Manifest every_field_manifest() {
  Manifest m = sample_manifest();
  ManifestArchive& bgcg = m.archives[0];
  // Puts the integers at or near the ends of their types: INT32_MIN and INT32_MAX for width and
  // height, INT64_MAX for length, INT64_MIN for the time, and negative unit and item. A range
  // check that is off by one would refuse them. Room is left out of the list and takes its
  // default.
  bgcg.pictures.push_back({"BGCG/BGCG001~2.bmp", "BGCG001~2", "BGCG001", -7, -2, 0, INT64_MAX, 0,
                           INT32_MIN, INT32_MAX, "written", "kept anyway", INT64_MAX, UINT32_MAX,
                           INT64_MIN});
  // Empty strings are values of their own and must not come back as missing or null.
  bgcg.skipped_units.push_back({"", INT32_MIN, ""});
  m.archives[1].image->extent_sector = INT64_MIN;
  return m;
}

TEST(Manifest, ReadsEveryFieldBackExactly) {
  const Manifest m = every_field_manifest();
  const Result<Manifest> read = manifest_from_json(manifest_to_json(m));
  ASSERT_TRUE(read.ok()) << manifest_reason(read.error());
  const Manifest& back = *read;
  // Comparing the texts comes first because a failure prints both and shows where they part.
  EXPECT_EQ(manifest_to_json(back), manifest_to_json(m));
  // The texts alone prove too little: a field the writer leaves out is missing from both of them,
  // and they would still match. Comparing the records catches that.
  EXPECT_TRUE(back == m);
}

// The manifest's JSON with the keys of every object in reverse order and, in each, keys this
// tool doesn't know holding a scalar, an object, an array and a nesting of both, some of them
// with the names of keys it does know.
nlohmann::ordered_json rearranged(const nlohmann::ordered_json& j) {
  // Arrays keep their order, since the order of archives and pictures is part of the data; only
  // the objects inside them are rearranged.
  if (j.is_array()) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& entry : j) out.push_back(rearranged(entry));
    return out;
  }
  if (!j.is_object()) return j;
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  // Set before the known keys are copied, so in every object the reader meets an unknown key
  // first.
  out["comment"] = "added by hand";
  std::vector<std::string> keys;
  // The keys are gathered first because items() can only be walked forwards, and the copy below
  // goes backwards.
  for (const auto& [key, value] : j.items()) keys.push_back(key);
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
    out[*key] = rearranged(j.at(*key));
    // Put in after the first copied key, so an unknown array stands between known ones. The "stem"
    // inside it must not be taken for a picture's.
    if (key == keys.rbegin()) out["extra_array"] = {1, "two", nullptr, {{"stem", 5}}};
  }
  // These come after the last known key and hold "tool", "pictures", "archives", "image" and
  // "crc32" with values that would be refused in their proper place. A reader that looks at key
  // names without regard to where it is would fail on them or overwrite what it has read.
  out["extra_object"] = {{"tool", "someone else"}, {"pictures", {{{"unit", "x"}}}}};
  out["extra_nested"] = {{"archives", {{{"image", {1, {2, {{"crc32", -1}}}}}}}}, {"e", 2.5}};
  return out;
}

TEST(Manifest, ReadsKeysInAnyOrderAndPassesOverUnknownOnes) {
  const Manifest m = every_field_manifest();
  const std::string text = rearranged(nlohmann::ordered_json::parse(manifest_to_json(m))).dump(1);
  // Guards the test itself: without the added keys in the text, a good read would prove nothing
  // about them.
  ASSERT_NE(text.find("extra_nested"), std::string::npos);
  const Result<Manifest> read = manifest_from_json(text);
  ASSERT_TRUE(read.ok()) << manifest_reason(read.error());
  const Manifest& back = *read;
  EXPECT_TRUE(back == m) << manifest_to_json(back);
}

TEST(Manifest, KeyGivenTwiceKeepsTheLastValue) {
  // The insertion goes before the first "crc32" in the text, so the test counts on the writer
  // putting the first archive's crc32 ahead of its pictures. The real values then follow: 5 has to
  // give way to 0xFFFFFFFF, and the list of skipped units has to be replaced, not added to, or it
  // would hold two entries. The image is given as an object and then as null, which must clear it
  // again, as this archive has none.
  std::string text = manifest_to_json(sample_manifest());
  // The same keys once more at the start of the first archive: the later ones stand.
  text.insert(text.find("\"crc32\""),
              R"("skipped_units": [{"label": "a", "unit": 1, "reason": "b"}], "crc32": 5, )"
              R"("image": {"path": "p", "data_file": "d", "track": 1, "mode": "m", )"
              R"("extent_sector": 0, "size": 0}, "image": null, )");
  const Result<Manifest> read = manifest_from_json(text);
  ASSERT_TRUE(read.ok()) << manifest_reason(read.error());
  const Manifest& back = *read;
  EXPECT_TRUE(back == sample_manifest()) << manifest_to_json(back);
}

// One change to the good manifest: the key at `pointer` removed (no `raw`), or its value
// replaced by the JSON text `raw`.
struct Edit {
  // A JSON pointer into the sample, with list positions counted from 0, such as
  // /archives/0/pictures/1/stem.
  const char* pointer;
  std::optional<std::string> raw;
};

struct BadCase {
  // Applied in order to the same tree, so a case can hold two faults and show which one is
  // reported.
  std::vector<Edit> edits;
  std::string reason;
};

// Returns the sample's JSON text with the edits made. Removals are done on the tree, while
// replacements leave a numbered placeholder there that is exchanged in the finished text. Through
// the tree, a number like -99999999999999999999 would become a double and be written in another
// form.
std::string edited(const std::vector<Edit>& edits) {
  nlohmann::ordered_json j = nlohmann::ordered_json::parse(manifest_to_json(sample_manifest()));
  std::vector<std::string> raws;
  for (const Edit& e : edits) {
    // The pointer must name a key that exists: for a replacement, a misspelled last key would be
    // added to the object as a new one, without an error.
    const nlohmann::ordered_json::json_pointer at(e.pointer);
    if (e.raw) {
      // A placeholder here, the raw text in its place below: numbers beyond any JSON library's
      // integers are written as they are.
      j[at] = "@raw" + std::to_string(raws.size()) + "@";
      // Pushed after the placeholder was numbered, so the number in it is the index of its text in
      // raws.
      raws.push_back(*e.raw);
    } else {
      // A key is erased from the object that holds it, hence the step to the parent. This works
      // for keys of objects, not for entries of an array.
      j[at.parent_pointer()].erase(at.back());
    }
  }
  std::string text = j.dump(1);
  for (std::size_t i = 0; i < raws.size(); ++i) {
    // The quotes belong to the placeholder, so the raw text replaces the whole JSON string. With
    // them left standing, 1.5 would arrive as the string "1.5".
    const std::string placeholder = "\"@raw" + std::to_string(i) + "@\"";
    text.replace(text.find(placeholder), placeholder.size(), raws[i]);
  }
  return text;
}

TEST(Manifest, SaysWhatIsWrongAndWhere) {
  // The form of the number decides, not its value: 4e3 and -1.0 are whole numbers and are refused
  // all the same.
  const std::string fraction = "must be an integer, not a number with a fraction or exponent";
  // An edit with {} for its text removes the key. The range cases sit one step beyond their types:
  // 4294967296 is 2^32, 2147483648 is INT32_MAX + 1, 9223372036854775808 is INT64_MAX + 1. The
  // last group has two faults in most cases: a wrong or missing "tool" wins over the others, and
  // without one the earlier fault is named, so the unit in archives[0] comes before the name
  // missing from archives[1].
  const BadCase cases[] = {
      // A key of each record missing.
      {{{"/version", {}}}, R"("version" is missing)"},
      {{{"/archives", {}}}, R"("archives" is missing)"},
      {{{"/sources/1/kind", {}}}, R"(sources[1]: "kind" is missing)"},
      {{{"/options/only", {}}}, R"(options: "only" is missing)"},
      {{{"/archives/1/folder", {}}}, R"(archives[1]: "folder" is missing)"},
      {{{"/archives/0/pictures", {}}}, R"(archives[0]: "pictures" is missing)"},
      {{{"/archives/1/image/mode", {}}}, R"(archives[1].image: "mode" is missing)"},
      {{{"/archives/0/pictures/1/stem", {}}}, R"(archives[0].pictures[1]: "stem" is missing)"},
      {{{"/archives/0/skipped_units/0/reason", {}}},
       R"(archives[0].skipped_units[0]: "reason" is missing)"},
      // A value of the wrong type; null only where a field may be absent.
      {{{"/archives/0/pictures/0/unit", R"("3")"}},
       R"(archives[0].pictures[0]: "unit" must be an integer, not a string)"},
      {{{"/archives/0/pictures/0/file", "7"}},
       R"(archives[0].pictures[0]: "file" must be a string or null, not an integer)"},
      {{{"/archives/0/pictures/0/item", R"("2")"}},
       R"(archives[0].pictures[0]: "item" must be an integer or null, not a string)"},
      {{{"/archives/0/pictures/1/reason", "true"}},
       R"(archives[0].pictures[1]: "reason" must be a string or null, not a boolean)"},
      {{{"/archives/1/pictures/0/renamed_from", "{}"}},
       R"(archives[1].pictures[0]: "renamed_from" must be a string or null, not an object)"},
      {{{"/archives/0/pictures/0/stem", "null"}},
       R"(archives[0].pictures[0]: "stem" must be a string, not null)"},
      {{{"/archives/0/pictures/0/width", "[640]"}},
       R"(archives[0].pictures[0]: "width" must be an integer, not an array)"},
      {{{"/archives/0/pictures/0/crc32", "1.5"}}, "archives[0].pictures[0]: \"crc32\" " + fraction},
      {{{"/archives/0/pictures/0/offset", "4e3"}},
       "archives[0].pictures[0]: \"offset\" " + fraction},
      {{{"/options/half_width", "0"}},
       R"(options: "half_width" must be a boolean, not an integer)"},
      {{{"/archives/1/image", "[]"}},
       R"(archives[1]: "image" must be an object or null, not an array)"},
      {{{"/archives/1/image", R"("game.cue")"}},
       R"(archives[1]: "image" must be an object or null, not a string)"},
      {{{"/archives/1/image/track", R"("2")"}},
       R"(archives[1].image: "track" must be an integer, not a string)"},
      {{{"/sources", "{}"}}, R"("sources" must be an array, not an object)"},
      {{{"/options", "null"}}, R"("options" must be an object, not null)"},
      {{{"/archives/0/pictures", "null"}}, R"(archives[0]: "pictures" must be an array, not null)"},
      {{{"/options/only/1", "5"}}, "options.only[1] must be a string, not an integer"},
      {{{"/options/only/0", "[]"}}, "options.only[0] must be a string, not an array"},
      {{{"/archives/0/pictures/0", "[]"}},
       "archives[0].pictures[0] must be an object, not an array"},
      {{{"/archives/0/pictures/1", R"("BGCG001")"}},
       "archives[0].pictures[1] must be an object, not a string"},
      {{{"/sources/0", "null"}}, "sources[0] must be an object, not null"},
      // A number beyond its field.
      {{{"/archives/0/pictures/0/crc32", "-1"}},
       R"(archives[0].pictures[0]: "crc32" is out of range: -1)"},
      {{{"/archives/0/crc32", "4294967296"}},
       R"(archives[0]: "crc32" is out of range: 4294967296)"},
      {{{"/archives/0/pictures/1/unit", "2147483648"}},
       R"(archives[0].pictures[1]: "unit" is out of range: 2147483648)"},
      {{{"/archives/0/pictures/0/file_crc32", "4294967296"}},
       R"(archives[0].pictures[0]: "file_crc32" is out of range: 4294967296)"},
      {{{"/archives/0/pictures/0/file_size", R"("40210")"}},
       R"(archives[0].pictures[0]: "file_size" must be an integer or null, not a string)"},
      {{{"/archives/0/pictures/0/height", "-2147483649"}},
       R"(archives[0].pictures[0]: "height" is out of range: -2147483649)"},
      {{{"/archives/0/pictures/0/item", "2147483648"}},
       R"(archives[0].pictures[0]: "item" is out of range: 2147483648)"},
      {{{"/archives/0/size", "9223372036854775808"}},
       R"(archives[0]: "size" is out of range: 9223372036854775808)"},
      {{{"/archives/1/image/extent_sector", "-99999999999999999999"}},
       R"(archives[1].image: "extent_sector" is out of range: -99999999999999999999)"},
      // Whose it is comes first; among the rest, the first in the text.
      {{{"/tool", R"("pak2png")"}}, "not a manifest of pak2bmp"},
      {{{"/archives/0/pictures/0/stem", {}}, {"/tool", R"("pak2png")"}},
       "not a manifest of pak2bmp"},
      {{{"/archives/0/pictures/0/stem", {}}, {"/tool", {}}}, R"("tool" is missing)"},
      {{{"/sources", "7"}, {"/tool", "1"}}, R"("tool" must be a string, not an integer)"},
      {{{"/archives/1/name", {}}, {"/archives/0/pictures/0/unit", "-1.0"}},
       "archives[0].pictures[0]: \"unit\" " + fraction},
  };
  for (const BadCase& c : cases) {
    const std::string text = edited(c.edits);
    const Result<Manifest> read = manifest_from_json(text);
    ASSERT_FALSE(read.ok()) << c.reason;
    // The whole reason is compared, so a change of wording in the reader has to be made here as
    // well.
    EXPECT_EQ(manifest_reason(read.error()), c.reason);
  }
}

TEST(Manifest, RefusesTextThatIsNoManifestAtAll) {
  const std::string good = manifest_to_json(sample_manifest());
  // The start of the JSON library's own message. The line and column after it depend on how long
  // the sample's text is, so the cut texts are held to this part only.
  const std::string syntax = "[json.exception.parse_error.101] parse error at line ";
  const struct {
    std::string text;
    std::string reason;  // the whole reason, or how it starts
  } cases[] = {
      {"", "[json.exception.parse_error.101] parse error at line 1, column 1"},
      {"pak2bmp", syntax + "1, column 1: syntax error while parsing value - invalid literal"},
      {good.substr(0, good.size() / 2), syntax},
      {good.substr(0, good.size() - 3), syntax},
      {good + "{}", syntax},
      {"[]", "the manifest must be a JSON object, not an array"},
      {"\"pak2bmp\"", "the manifest must be a JSON object, not a string"},
      {"{}", R"("tool" is missing)"},
  };
  for (const auto& c : cases) {
    const Result<Manifest> read = manifest_from_json(c.text);
    ASSERT_FALSE(read.ok()) << c.text.substr(0, 60);
    const std::string error = manifest_reason(read.error());
    // Compares as many characters as the expected reason has, which makes a short one a test of
    // the beginning. A reason cut off before that length fails too.
    EXPECT_EQ(error.substr(0, c.reason.size()), c.reason) << error;
  }
}

// Text made to cost the reader memory and time is refused at once, with a reason: arrays nested
// beyond any manifest's depth (under a key of no meaning here too), a string beyond any path,
// text beyond any manifest's size. Just inside each limit, the manifest reads.
TEST(Manifest, RefusesTextBeyondItsLimits) {
  const std::string good = manifest_to_json(sample_manifest());
  // The good manifest with "extra": VALUE added at its top; the top object is one level.
  const auto with_extra = [&](const std::string& value) {
    // Drops the sample's opening brace and puts a new one with the extra key before it. The extra
    // value therefore comes ahead of every key of the manifest, and its limit has to be noticed
    // while an unknown value is being passed over.
    return "{\"extra\": " + value + ", " + good.substr(1);
  };
  const auto nested = [](std::size_t depth) {
    // Gives depth arrays one inside the other. With the top object counted, 15 of them make 16
    // levels, which still reads, and 16 make 17, which is refused.
    return std::string(depth, '[') + std::string(depth, ']');
  };
  const std::string too_deep =
      "it nests arrays and objects more than 16 deep, which no manifest does";
  // Comes to 98301 bytes, the number also spelled out in the reason below. The test strings are
  // made of ASCII letters, so their length is their size in bytes.
  const std::size_t longest = 3 * 32'767;
  const std::string too_long = "it holds a string of " + std::to_string(longest + 1) +
                               " bytes, longer than any path or name can be (98301)";
  // Each text goes over one limit at a time. The 50,000,000 brackets stay below 64 MB (67,108,864
  // bytes), so depth must be the reason given, and the padded sample is valid JSON, as blanks may
  // follow the value, so only its size can refuse it. Objects count towards the depth like arrays,
  // and a key is held to the same length as a string value.
  const struct {
    std::string text;
    std::string reason;  // empty: it reads
  } cases[] = {
      {with_extra(nested(15)), ""},
      {with_extra(nested(16)), too_deep},
      {with_extra(nested(1'000'000)), too_deep},
      {std::string(50'000'000, '['), too_deep},
      {with_extra(R"({"a": {"b": {"c": {"d": {"e": {"f": {"g": {"h": {"i": {"j": {"k": {"l": )"
                  R"({"m": {"n": {"o": {}}}}}}}}}}}}}}}})"),
       too_deep},
      {with_extra('"' + std::string(longest, 'x') + '"'), ""},
      {with_extra('"' + std::string(longest + 1, 'x') + '"'), too_long},
      {"{\"" + std::string(longest + 1, 'k') + "\": 1, " + good.substr(1), too_long},
      {good + std::string(64 * 1024 * 1024 + 1 - good.size(), ' '),
       "it is larger than 64 MB, which no manifest is"},
  };
  for (const auto& c : cases) {
    const Result<Manifest> read = manifest_from_json(c.text);
    EXPECT_EQ(read.ok(), c.reason.empty()) << c.reason;
    // The error is asked for only when the read failed; a good read is compared as an empty
    // reason.
    EXPECT_EQ(read.ok() ? "" : manifest_reason(read.error()), c.reason) << c.text.substr(0, 60);
  }
}

}  // namespace
