// How extract puts its files on the disc: each one whole under a temporary name in its own
// folder, then renamed over the final name (platform/output_file.h), so that a failed or
// interrupted run never leaves a partial file under a final name. Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Writes `size` bytes to `path`, replacing a file that is there. On failure the temporary file
// is gone and `reason` says why, in the system's words.
[[nodiscard]] bool save_file(const std::string& path, const void* data, std::size_t size,
                             std::string& reason);

// Makes the folder and its parents where they are missing.
[[nodiscard]] bool make_folders(const std::string& path, std::string& reason);

// The separator that the platform's paths are spelled with: "\\" on Windows, "/" elsewhere.
[[nodiscard]] char native_separator();

// `folder`, the platform's separator unless it ends in one, and `name` (nothing is put before
// `name` when the folder is empty).
[[nodiscard]] std::string join_path(std::string_view folder, std::string_view name);
