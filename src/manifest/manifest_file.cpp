#include "manifest/manifest_file.h"

#include <cstdint>
#include <vector>

#include "platform/files.h"

Result<void> load_manifest(const std::string& path, Manifest& manifest) {
  std::string reason;
  // Only the size is asked here; whether the file can be read, the read tells.
  if (file_size_of(path, reason) > MAX_MANIFEST_BYTES) {
    return Error{ErrorCode::NotAManifest, path, {.reason = std::string(MANIFEST_TOO_LARGE)}};
  }
  std::vector<std::uint8_t> bytes;
  if (!read_whole_file(path, bytes, reason)) {
    return Error{ErrorCode::CannotRead, path, {.reason = reason}};
  }
  if (!manifest_from_json({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, manifest,
                          reason)) {
    return Error{ErrorCode::NotAManifest, path, {.reason = reason}};
  }
  return {};
}
