#include "manifest/manifest_file.h"

#include <cstdint>
#include <vector>

#include "platform/files.h"

ManifestLoad load_manifest(const std::string& path, Manifest& manifest, std::string& reason) {
  const std::int64_t size = file_size_of(path, reason);
  if (size < 0) return ManifestLoad::Unreadable;
  if (size > MAX_MANIFEST_BYTES) {
    reason = std::string(MANIFEST_TOO_LARGE);
    return ManifestLoad::NotAManifest;
  }
  std::vector<std::uint8_t> bytes;
  if (!read_whole_file(path, bytes, reason)) return ManifestLoad::Unreadable;
  if (!manifest_from_json({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, manifest,
                          reason)) {
    return ManifestLoad::NotAManifest;
  }
  return ManifestLoad::Read;
}
