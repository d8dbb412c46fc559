// The rules that turn the command line into the paths of a run: the archive path and its
// category, the mode argument and the output directory. Pure functions of their text, with the
// path style as a parameter, so that the rules of both platforms can be checked anywhere. Paths
// are UTF-8 in both styles (on POSIX: bytes as the system gave them).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/catalogue.h"
#include "platform/path_style.h"

struct ArchivePath {
  // The archive path cut at the first "." of its last component, with the upper-casing of the
  // style applied: on Windows every ASCII letter "a" to "z" before the cut, on POSIX only those
  // of the base name. The messages show this path.
  std::string normalised;
  std::size_t base_position = 0;      // where the base name begins in `normalised`
  const CatalogueRow* row = nullptr;  // the category whose base_name equals the base name

  [[nodiscard]] std::string_view base_name() const {
    return std::string_view(normalised).substr(base_position);
  }
  // Where 1ST.BIN and the archive lie: `normalised` up to and including its last separator.
  [[nodiscard]] std::string directory() const { return normalised.substr(0, base_position); }
};

// Normalises the archive path as it arrived and looks its base name up in the catalogue.
[[nodiscard]] ArchivePath classify_archive(std::string_view typed, PathStyle style);

// The mode argument switches the half-width true-colour mode on when its first character is "x"
// or its second is "X"; nothing else counts.
[[nodiscard]] bool mode_is_truecolour(std::string_view argument);

// The directory of the executable with its trailing separator, or empty when the path holds no
// separator.
[[nodiscard]] std::string output_dir_from(std::string_view executable, PathStyle style);
