/*
 * Turns a Manifest into JSON text and back. Writing goes from manifest_to_json through
 * archive_json to picture_json, and reading mirrors it through archive_from and picture_from, so a
 * key renamed on one side must be renamed on the other. The readers below manifest_from_json let
 * the library's exceptions pass, and that function turns them into an error text.
 */
#include "driver/manifest.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// An empty optional becomes null, so its key still appears in the object.
template <typename T>
json optional_json(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

// A missing key and a null both give nullopt, which lets one reader serve both ways of writing an
// empty optional. A value of the wrong type still throws.
template <typename T>
std::optional<T> optional_from(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  return found->get<T>();
}

json picture_json(const ManifestPicture& p) {
  json j = {{"file", optional_json(p.file)},
            {"stem", p.stem},
            {"unit", p.unit},
            {"item", optional_json(p.item)},
            {"offset", p.offset},
            {"length", p.length},
            {"crc32", p.crc32},
            {"width", p.width},
            {"height", p.height},
            {"status", p.status}};
  // Unlike "file" and "item", which are written as null when empty, these two keys are left out
  // altogether.
  if (p.reason) j["reason"] = *p.reason;
  if (p.renamed_from) j["renamed_from"] = *p.renamed_from;
  return j;
}

json archive_json(const ManifestArchive& a) {
  // Starting from json::array() makes an archive without pictures write [], where a
  // default-constructed json would write null.
  json pictures = json::array();
  for (const ManifestPicture& p : a.pictures) pictures.push_back(picture_json(p));
  json skipped = json::array();
  for (const ManifestSkippedUnit& u : a.skipped_units) {
    skipped.push_back({{"label", u.label}, {"unit", u.unit}, {"reason", u.reason}});
  }
  json j = {{"name", a.name},       {"source", a.source},      {"path", a.path},
            {"folder", a.folder},   {"size", a.size},          {"crc32", a.crc32},
            {"pictures", pictures}, {"skipped_units", skipped}};
  if (a.image) {
    j["image"] = {{"path", a.image->path},
                  {"data_file", a.image->data_file},
                  {"track", a.image->track},
                  {"mode", a.image->mode},
                  {"extent_sector", a.image->extent_sector},
                  {"size", a.image->size}};
  }
  return j;
}

// at() throws when a key is missing, so one incomplete picture makes the whole manifest fail to
// load. Keys not asked for here are ignored.
ManifestPicture picture_from(const json& j) {
  ManifestPicture p;
  p.file = optional_from<std::string>(j, "file");
  p.stem = j.at("stem").get<std::string>();
  p.renamed_from = optional_from<std::string>(j, "renamed_from");
  p.unit = j.at("unit").get<std::int32_t>();
  p.item = optional_from<std::int32_t>(j, "item");
  p.offset = j.at("offset").get<std::int64_t>();
  p.length = j.at("length").get<std::int64_t>();
  p.crc32 = j.at("crc32").get<std::uint32_t>();
  p.width = j.at("width").get<std::int32_t>();
  p.height = j.at("height").get<std::int32_t>();
  p.status = j.at("status").get<std::string>();
  p.reason = optional_from<std::string>(j, "reason");
  return p;
}

ManifestArchive archive_from(const json& j) {
  ManifestArchive a;
  a.name = j.at("name").get<std::string>();
  a.source = j.at("source").get<std::int32_t>();
  a.path = j.at("path").get<std::string>();
  a.folder = j.at("folder").get<std::string>();
  a.size = j.at("size").get<std::int64_t>();
  a.crc32 = j.at("crc32").get<std::uint32_t>();
  if (const auto image = j.find("image"); image != j.end() && !image->is_null()) {
    // The values are matched by position, not by key: swapping "path" and "data_file", both
    // strings, would compile and mix them up.
    a.image = ManifestImageExtent{
        image->at("path").get<std::string>(),           image->at("data_file").get<std::string>(),
        image->at("track").get<std::int32_t>(),         image->at("mode").get<std::string>(),
        image->at("extent_sector").get<std::int64_t>(), image->at("size").get<std::int64_t>()};
  }
  for (const json& p : j.at("pictures")) a.pictures.push_back(picture_from(p));
  for (const json& u : j.at("skipped_units")) {
    a.skipped_units.push_back({u.at("label").get<std::string>(), u.at("unit").get<std::int32_t>(),
                               u.at("reason").get<std::string>()});
  }
  return a;
}

}  // namespace

std::string manifest_to_json(const Manifest& manifest) {
  json sources = json::array();
  for (const ManifestSource& s : manifest.sources) {
    sources.push_back({{"path", s.path}, {"kind", s.kind}});
  }
  json archives = json::array();
  for (const ManifestArchive& a : manifest.archives) archives.push_back(archive_json(a));
  // The json type keeps an object's keys sorted, so the text begins with "archives" and ends with
  // "version" whatever the order here. dump indents by one space per level and leaves non-ASCII
  // characters unescaped.
  const json j = {{"tool", manifest.tool},
                  {"version", manifest.version},
                  {"sources", sources},
                  {"options",
                   {{"format", manifest.options.format},
                    {"half_width", manifest.options.half_width},
                    {"only", manifest.options.only}}},
                  {"archives", archives}};
  // Names from a disc that are not valid UTF-8 are written with replacement characters rather
  // than ending the run.
  return j.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

bool manifest_from_json(std::string_view text, Manifest& manifest, std::string& error) {
  // The library reports a damaged or foreign file by exception; it ends here.
  try {
    const json j = json::parse(text);
    // Filled separately and moved into `manifest` only at the end, so a failure halfway leaves the
    // caller's manifest untouched.
    Manifest read;
    read.tool = j.at("tool").get<std::string>();
    // Tested before the other keys are read, so another tool's file gets this message rather than
    // a complaint about a missing key. A file with no "tool" at all gets the library's text. The
    // version is stored without being compared.
    if (read.tool != "pak2bmp") {
      error = "not a manifest of pak2bmp";
      return false;
    }
    read.version = j.at("version").get<std::string>();
    for (const json& s : j.at("sources")) {
      read.sources.push_back({s.at("path").get<std::string>(), s.at("kind").get<std::string>()});
    }
    const json& options = j.at("options");
    read.options.format = options.at("format").get<std::string>();
    read.options.half_width = options.at("half_width").get<bool>();
    read.options.only = options.at("only").get<std::vector<std::string>>();
    for (const json& a : j.at("archives")) read.archives.push_back(archive_from(a));
    manifest = std::move(read);
    return true;
  } catch (const json::exception& e) {
    // Syntax errors, missing keys and wrong types all derive from json::exception and end here;
    // other exceptions, such as std::bad_alloc, go on to the caller.
    error = e.what();
    return false;
  }
}
