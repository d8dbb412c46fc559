/*
 * Turns a Manifest into JSON text by building a tree of JSON values from the inside out: pictures
 * and skipped units go into their archive, archives and sources into the top object, which is then
 * dumped as one string. Arrays keep the order of the vectors they come from, while the library's
 * default object type sorts its keys by name.
 */
#include "manifest/manifest.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

template <typename T>
json optional_json(const std::optional<T>& value) {
  // Both branches are made json so that the conditional has one type; an empty optional becomes
  // null.
  return value ? json(*value) : json(nullptr);
}

json picture_json(const ManifestPicture& p) {
  // Each inner list is a pair starting with a string, which makes the library build an object here
  // and not an array. "file" and "item" stay as keys even when null.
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
  // Added only when set, so a picture without a reason or a rename lacks these keys altogether.
  if (p.reason) j["reason"] = *p.reason;
  if (p.renamed_from) j["renamed_from"] = *p.renamed_from;
  return j;
}

json archive_json(const ManifestArchive& a) {
  json pictures = json::array();
  for (const ManifestPicture& p : a.pictures) pictures.push_back(picture_json(p));
  json skipped = json::array();
  for (const ManifestSkippedUnit& u : a.skipped_units) {
    skipped.push_back({{"label", u.label}, {"unit", u.unit}, {"reason", u.reason}});
  }
  json j = {{"name", a.name},       {"source", a.source},      {"path", a.path},
            {"folder", a.folder},   {"size", a.size},          {"crc32", a.crc32},
            {"pictures", pictures}, {"skipped_units", skipped}};
  // An archive that was not read from a disc image gets no "image" key, not a null one.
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

}  // namespace

std::string manifest_to_json(const Manifest& manifest) {
  json sources = json::array();
  for (const ManifestSource& s : manifest.sources) {
    sources.push_back({{"path", s.path}, {"kind", s.kind}});
  }
  json archives = json::array();
  for (const ManifestArchive& a : manifest.archives) archives.push_back(archive_json(a));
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
