// Where the grown files of a disc image go: a plan over plain numbers, made before anything is
// written. A grown file first takes the sectors right after its extent when they are free (no
// file, folder, path table or volume descriptor claims them, and they hold only zeros, as an
// image's closing padding does). Otherwise, when moving is allowed, it moves to the first free
// run that holds it, else to the end of the data track, which then grows; a file sent to the
// end starts in the free sectors that end the track, if any. What a file leaves behind stays
// claimed (its old bytes stay where they were), so no two files ever share a sector.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A run of sectors of the data track.
struct SectorRun {
  std::int64_t first = 0;
  std::int64_t count = 0;
};

struct GrownFile {
  std::string name;
  std::int64_t first = 0;    // where its extent begins now (its extended attribute record's)
  std::int64_t sectors = 0;  // the sectors its extent takes now
  std::int64_t needed = 0;   // the sectors it needs, more than `sectors`
};

struct LayoutRequest {
  std::int64_t track_sectors = 0;  // the data track's sectors now
  std::vector<SectorRun> claimed;  // by the volume: every file, folder, table and descriptor
  std::vector<SectorRun> zeros;    // runs of sectors that hold only zeros
  std::vector<GrownFile> grown;
  bool relocate = false;  // whether a file may move
};

enum class FilePlacement : std::uint8_t {
  After,    // it grows into the free sectors after its extent
  FreeRun,  // it moves to a free run inside the track
  End,      // it moves to the end of the track
};

struct FilePlan {
  FilePlacement placement = FilePlacement::After;
  std::int64_t from = 0;  // the first sector of its extent now
  std::int64_t to = 0;    // the first sector of its new extent
  std::int64_t sectors = 0;
};

struct LayoutPlan {
  std::vector<FilePlan> files;     // one for each of request.grown, in its order
  std::int64_t track_sectors = 0;  // the track's sectors after the plan
  // True when every file has a place: always with relocate; without, false as soon as one
  // would have to move (its plan then says where it would go).
  bool fits = true;
};

// The plan for `request`. Runs of `claimed` and `zeros` may overlap one another and lie in any
// order; a sector is free only when it lies in the track, in a run of zeros and in no claim.
[[nodiscard]] LayoutPlan plan_image_layout(const LayoutRequest& request);
