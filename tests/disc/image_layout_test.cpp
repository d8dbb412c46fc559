// Where grown files go: a table of small images, each with its claims, its zero runs and its
// grown files, and the plan expected.
#include "disc/image_layout.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* what;
  LayoutRequest request;
  std::vector<FilePlan> files;
  std::int64_t track_sectors;
  bool fits;
};

constexpr auto AFTER = FilePlacement::After;
constexpr auto RUN = FilePlacement::FreeRun;
constexpr auto END = FilePlacement::End;

// A track of 100 sectors: the system area and descriptors 0-17, files at 20-27 (A), 28-29,
// 30-39 (B) and 50-59 (C); sectors 18-19, 40-49 and 60-99 are zeros, and so is A.
LayoutRequest track(std::vector<GrownFile> grown, bool relocate = true) {
  return {100, {{0, 18}, {20, 8}, {28, 2}, {30, 10}, {50, 10}},
          {{18, 2}, {20, 8}, {40, 10}, {60, 40}}, std::move(grown), relocate};
}

const Case CASES[] = {
    {"into the zeros after it", track({{"B", 30, 10, 15}}), {{AFTER, 30, 30, 15}}, 100, true},
    {"into the closing padding", track({{"C", 50, 10, 50}}), {{AFTER, 50, 50, 50}}, 100, true},
    {"to the first free run that holds it", track({{"A", 20, 8, 10}}),
     {{RUN, 20, 40, 10}}, 100, true},
    {"past a run too small, into the padding", track({{"A", 20, 8, 12}}), {{RUN, 20, 60, 12}},
     100, true},
    {"to the end, starting in the padding", track({{"A", 20, 8, 45}}), {{END, 20, 60, 45}},
     105, true},
    {"the first grows in place before the second takes its room",
     track({{"A", 20, 8, 12}, {"B", 30, 10, 20}}), {{RUN, 20, 60, 12}, {AFTER, 30, 30, 20}},
     100, true},
    {"two to the end, one behind the other", track({{"A", 20, 8, 50}, {"C", 50, 10, 60}}),
     {{END, 20, 60, 50}, {END, 50, 110, 60}}, 170, true},
    // B grows in place first; A then finds 45-49 too small; X finds A's zeros claimed.
    {"a moved file's zeros, and a run another took, are not free",
     track({{"A", 20, 8, 10}, {"B", 30, 10, 15}, {"X", 28, 2, 8}}),
     {{RUN, 20, 60, 10}, {AFTER, 30, 30, 15}, {RUN, 28, 70, 8}}, 100, true},
    {"without relocate: where it would go", track({{"A", 20, 8, 10}}, false),
     {{RUN, 20, 40, 10}}, 100, false},
    {"without relocate, in place still fits", track({{"C", 50, 10, 20}}, false),
     {{AFTER, 50, 50, 20}}, 100, true},
    // Sectors 40-49 claimed by a folder: zeros, but not free.
    {"zeros a folder claims are not free",
     {100, {{0, 18}, {20, 10}, {30, 10}, {40, 10}, {50, 10}}, {{40, 10}, {60, 40}},
      {{"B", 30, 10, 11}}, true},
     {{RUN, 30, 60, 11}}, 100, true},
    // Nothing after C is zero: the track grows by all C needs.
    {"no padding: to the end", {100, {{0, 18}, {20, 10}}, {{10, 5}}, {{"A", 20, 10, 30}}, true},
     {{END, 20, 100, 30}}, 130, true},
    // Zeros past the track's end are not free.
    {"zeros past the track are not free", {50, {{0, 18}, {40, 10}}, {{45, 20}}, {{"A", 40, 10, 12}}, true},
     {{END, 40, 50, 12}}, 62, true},
};

TEST(ImageLayout, PlansEveryCase) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.what);
    const LayoutPlan plan = plan_image_layout(c.request);
    ASSERT_EQ(plan.files.size(), c.files.size());
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(plan.files[i].placement, c.files[i].placement);
      EXPECT_EQ(plan.files[i].from, c.files[i].from);
      EXPECT_EQ(plan.files[i].to, c.files[i].to);
      EXPECT_EQ(plan.files[i].sectors, c.files[i].sectors);
    }
    EXPECT_EQ(plan.track_sectors, c.track_sectors);
    EXPECT_EQ(plan.fits, c.fits);
  }
}

}  // namespace
