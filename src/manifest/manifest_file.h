// Reading the manifest that extract wrote into a folder.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "manifest/manifest.h"

// The file name of the manifest in the folder extract writes.
inline constexpr std::string_view MANIFEST_FILE_NAME = "manifest.json";

// The manifest at `path`. Fails with CannotRead (also when it is missing) or NotAManifest, the
// path the subject; one larger than MAX_MANIFEST_BYTES is refused unread.
[[nodiscard]] Result<void> load_manifest(const std::string& path, Manifest& manifest);
