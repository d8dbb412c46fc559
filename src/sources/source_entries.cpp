/*
 * Fills in what the manifest can record before an archive is walked; folders are taken from the
 * NameBook passed in, so one book must serve the whole run to keep them distinct.
 */
#include "sources/source_entries.h"

#include "base/version.h"
#include "manifest/name_book.h"

Manifest start_manifest(const ResolvedSources& resolved, const CategorySet& only) {
  Manifest manifest;
  manifest.version = std::string(TOOL_VERSION);
  manifest.sources = resolved.sources;
  manifest.options.only = category_names(only);
  return manifest;
}

ManifestArchive start_archive_entry(const SourceArchive& archive, NameBook& folders) {
  ManifestArchive entry;
  entry.name = std::string(archive.row->base_name);
  entry.source = archive.source;
  entry.path = archive.archive_path;
  entry.image = image_extent(archive);
  entry.folder = take_name(folders, entry.name);
  return entry;
}
