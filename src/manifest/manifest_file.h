// Reading the manifest that extract wrote into a folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "manifest/manifest.h"

// The file name of the manifest in the folder extract writes.
inline constexpr std::string_view MANIFEST_FILE_NAME = "manifest.json";

enum class ManifestLoad : std::uint8_t {
  Read,
  Unreadable,    // it can't be read (`reason` says why; also when it is missing)
  NotAManifest,  // it was read, and is no manifest of extract (`reason` says why)
};

// The manifest at `path`. One larger than MAX_MANIFEST_BYTES is refused unread.
[[nodiscard]] ManifestLoad load_manifest(const std::string& path, Manifest& manifest,
                                         std::string& reason);
