// The open-file dialog that asks for the archive when none was named.
#pragma once

#include <optional>
#include <string>

#include "platform/fixed_text.h"

// The chosen path, or nothing when the dialog was cancelled, failed or cannot be shown. The
// dialog offers one filter: its description and its pattern.
[[nodiscard]] std::optional<std::string> choose_archive(const FixedText& filter_name,
                                                        const FixedText& filter_pattern);

// Whether choose_archive can ask at all; when it can't, the tool prints its usage instead. The
// Windows common dialog is always there; on POSIX it needs a graphical session and zenity.
#ifdef _WIN32
[[nodiscard]] inline bool dialog_available() { return true; }
#else
[[nodiscard]] bool dialog_available();
#endif
