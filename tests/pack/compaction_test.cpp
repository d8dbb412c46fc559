// The compaction rule: which sectors each edited unit takes when its archive is rebuilt.
#include "pack/compaction.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs each list of edited units through needs_relayout, then hands that single answer to
// sectors_taken for every unit and compares the counts.
struct CompactionCase {
  const char* what;
  // Each pair gives the sectors held now, then the sectors needed; 0 held means a new unit.
  std::vector<UnitSectors> units;
  std::vector<std::int64_t> taken;
};

TEST(Compaction, EveryEditedUnitKeepsItsSectorsUntilOneOutgrowsThemThenTakesWhatItNeeds) {
  const CompactionCase cases[] = {
      {"one that fits keeps its sectors", {{12, 1}}, {12}},
      {"all that fit keep theirs, a shrunk one too", {{12, 1}, {2, 2}, {3, 1}}, {12, 2, 3}},
      {"one that grows takes what it needs", {{2, 5}}, {5}},
      {"a shrunk one pays for a grown one", {{12, 1}, {2, 5}}, {1, 5}},
      {"with a growth, every edited unit is exact", {{3, 1}, {2, 4}, {4, 4}, {6, 2}},
       {1, 4, 4, 2}},
      {"a unit put in where there was none", {{0, 3}, {5, 5}}, {3, 5}},
      {"one sector more is a growth", {{1, 2}, {9, 8}}, {2, 8}},
  };
  for (const CompactionCase& c : cases) {
    // Asked once for the whole list, because one growth changes the others: {12, 1} takes 12
    // alone, but 1 beside {2, 5}.
    const bool relayout = needs_relayout(c.units);
    std::vector<std::int64_t> taken;
    for (const UnitSectors& u : c.units) taken.push_back(sectors_taken(u, relayout));
    EXPECT_EQ(taken, c.taken) << c.what;
  }
  // An empty list has no unit that could outgrow its sectors.
  EXPECT_FALSE(needs_relayout(std::vector<UnitSectors>{}));
}

}  // namespace
