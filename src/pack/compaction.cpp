/*
 * Compares old and needed sector counts; without a new layout, a shrunk unit keeps its surplus.
 */
#include "pack/compaction.h"

#include <algorithm>

bool needs_relayout(std::span<const UnitSectors> units) {
  return std::ranges::any_of(units, [](const UnitSectors& u) { return u.needs > u.had; });
}

std::int64_t sectors_taken(UnitSectors unit, bool relayout) {
  return relayout ? unit.needs : std::max(unit.had, unit.needs);
}
