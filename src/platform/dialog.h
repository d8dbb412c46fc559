// The open-file dialog that asks for the archive when none was named.
#pragma once

#include <string>

#include "platform/fixed_text.h"

enum class DialogOutcome {
  Chosen,     // `path` is the choice
  Cancelled,  // the user closed the dialog without a choice
  Failed,     // the dialog could not be shown or ended in an error
};

struct DialogAnswer {
  DialogOutcome outcome = DialogOutcome::Failed;
  std::string path;
};

// Asks for the archive. The dialog offers one filter: its description and its pattern.
[[nodiscard]] DialogAnswer choose_archive(const FixedText& filter_name,
                                          const FixedText& filter_pattern);

// Whether choose_archive can ask at all; when it can't, the tool prints its usage instead. The
// Windows common dialog is always there; on POSIX it needs zenity and a graphical session whose
// display server answers.
#ifdef _WIN32
[[nodiscard]] inline bool dialog_available() { return true; }
#else
[[nodiscard]] bool dialog_available();
#endif
