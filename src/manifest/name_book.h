// The names of one run's files: a name is never given twice in a folder. Where the classic run
// would write a later picture over an earlier one of the same name, the later one gets "~2",
// "~3", ... Names are compared without regard to ASCII letter case, so that a disc gives the
// same files on a file system that ignores case and on one that keeps it.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

struct NameBook {
  std::unordered_set<std::string> taken;             // folded names given so far
  std::unordered_map<std::string, int> last_suffix;  // folded stem -> last "~n" tried
};

// Gives `wanted` if it is free, else the first free "wanted~n" (n from 2); marks it taken.
[[nodiscard]] std::string take_name(NameBook& book, std::string_view wanted);
