// How many sectors an edited unit (a sector range, a bundle, an SSCG record) takes when its
// archive is rebuilt. When every edited unit fits the sectors it has, each keeps them and the
// archive keeps its layout. When any needs more, the archive is laid out again, and then every
// edited unit takes exactly the sectors it needs, so that the sectors a shrunk unit gives back
// pay for a grown one before the archive grows. Unedited units keep their sectors either way.
#pragma once

#include <cstdint>
#include <span>

struct UnitSectors {
  std::int64_t had = 0;    // the sectors the unit takes in the original
  std::int64_t needs = 0;  // the fewest that hold its new bytes
};

// Whether any of the units needs more sectors than it had.
[[nodiscard]] bool needs_relayout(std::span<const UnitSectors> units);

// The sectors the unit takes: what it had, or, when the archive is laid out again, what it
// needs.
[[nodiscard]] std::int64_t sectors_taken(UnitSectors unit, bool relayout);
