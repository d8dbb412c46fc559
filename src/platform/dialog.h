// The open-file dialog that asks for the archive when none was named.
#pragma once

#include <optional>
#include <string>

// The chosen path, or nothing when the dialog was cancelled, failed or cannot be shown.
[[nodiscard]] std::optional<std::string> choose_archive();
