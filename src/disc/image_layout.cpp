#include "disc/image_layout.h"

#include <algorithm>
#include <iterator>

namespace {

// Sorted, merged runs.
std::vector<SectorRun> merged(std::vector<SectorRun> runs) {
  std::erase_if(runs, [](const SectorRun& r) { return r.count <= 0; });
  std::sort(runs.begin(), runs.end(),
            [](const SectorRun& a, const SectorRun& b) { return a.first < b.first; });
  std::vector<SectorRun> out;
  for (const SectorRun& r : runs) {
    if (!out.empty() && r.first <= out.back().first + out.back().count) {
      out.back().count = std::max(out.back().count, r.first + r.count - out.back().first);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

// The free runs: the zero runs inside [0, track), less every claim; sorted and apart.
std::vector<SectorRun> free_runs(const LayoutRequest& request) {
  const std::vector<SectorRun> claims = merged(request.claimed);
  std::vector<SectorRun> free;
  for (SectorRun zero : merged(request.zeros)) {
    std::int64_t at = std::max<std::int64_t>(zero.first, 0);
    const std::int64_t end = std::min(zero.first + zero.count, request.track_sectors);
    auto claim = std::lower_bound(claims.begin(), claims.end(), at,
                                  [](const SectorRun& c, std::int64_t s) {
                                    return c.first + c.count <= s;
                                  });
    while (at < end) {
      if (claim == claims.end() || claim->first >= end) {
        free.push_back({at, end - at});
        break;
      }
      if (claim->first > at) free.push_back({at, claim->first - at});
      at = std::max(at, claim->first + claim->count);
      ++claim;
    }
  }
  return free;
}

// Takes sectors [first, first + count) out of the free runs.
void take(std::vector<SectorRun>& free, std::int64_t first, std::int64_t count) {
  std::vector<SectorRun> left;
  for (const SectorRun& r : free) {
    const std::int64_t end = r.first + r.count;
    if (end <= first || r.first >= first + count) {
      left.push_back(r);
      continue;
    }
    if (r.first < first) left.push_back({r.first, first - r.first});
    if (end > first + count) left.push_back({first + count, end - first - count});
  }
  free = std::move(left);
}

// Whether [first, first + count) is free.
bool is_free(const std::vector<SectorRun>& free, std::int64_t first, std::int64_t count) {
  return std::any_of(free.begin(), free.end(), [&](const SectorRun& r) {
    return r.first <= first && first + count <= r.first + r.count;
  });
}

}  // namespace

LayoutPlan plan_image_layout(const LayoutRequest& request) {
  LayoutPlan plan;
  plan.track_sectors = request.track_sectors;
  std::vector<SectorRun> free = free_runs(request);
  plan.files.resize(request.grown.size());
  std::vector<bool> placed(request.grown.size(), false);

  // First every file that can grow where it is, so that no move takes the room it needs.
  for (std::size_t i = 0; i < request.grown.size(); ++i) {
    const GrownFile& g = request.grown[i];
    const std::int64_t more = g.needed - g.sectors;
    if (more <= 0 || is_free(free, g.first + g.sectors, more)) {
      take(free, g.first + g.sectors, std::max<std::int64_t>(more, 0));
      plan.files[i] = {FilePlacement::After, g.first, g.first, g.needed};
      placed[i] = true;
    }
  }
  // Then the others: the first free run inside the track that holds one, else the end, from
  // the free sectors that end the track on.
  for (std::size_t i = 0; i < request.grown.size(); ++i) {
    if (placed[i]) continue;
    const GrownFile& g = request.grown[i];
    const std::int64_t track_end = plan.track_sectors;
    const auto run = std::find_if(free.begin(), free.end(), [&](const SectorRun& r) {
      return r.count >= g.needed && r.first + r.count < track_end;
    });
    // A run that reaches the track's end is its tail: a file there may run past the end.
    const bool tail = !free.empty() && free.back().first + free.back().count == track_end;
    if (run != free.end()) {
      plan.files[i] = {FilePlacement::FreeRun, g.first, run->first, g.needed};
    } else if (tail && free.back().count >= g.needed) {
      plan.files[i] = {FilePlacement::FreeRun, g.first, free.back().first, g.needed};
    } else {
      const std::int64_t start = tail ? free.back().first : track_end;
      plan.files[i] = {FilePlacement::End, g.first, start, g.needed};
      plan.track_sectors = start + g.needed;
    }
    take(free, plan.files[i].to, g.needed);
    plan.fits = request.relocate;
  }
  return plan;
}
