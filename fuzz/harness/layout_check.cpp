/*
 * Fuzz bytes are turned into a layout request, plan_image_layout answers it, and the answer is
 * judged against a sector map built independently of the planner. Reader supplies the numbers,
 * check_image_layout assembles one request from them, and check runs on it twice, with relocate
 * off and then on. The first fault text ends the run; an empty string means that both plans held.
 */
#include "harness/layout_check.h"

#include <algorithm>
#include <vector>

#include "disc/image_layout.h"

namespace {

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  // Bytes past the end count as zero, so short input still makes a request. With limit 4000, bytes
  // 0x12 0x34 give 4660 % 4000 = 660.
  std::int64_t next(std::int64_t limit) {  // 0 to limit - 1, two bytes a number
    std::int64_t value = 0;
    for (int i = 0; i < 2; ++i) value = value << 8 | (at < size ? data[at++] : 0);
    return limit > 0 ? value % limit : 0;
  }
  bool more() const { return at < size; }
};

std::string check(const LayoutRequest& request) {
  const LayoutPlan plan = plan_image_layout(request);
  if (plan.files.size() != request.grown.size()) return "a grown file has no plan";
  // Must precede the map: the zero-run loop writes up to the request's track size into vectors
  // sized by the plan's.
  if (plan.track_sectors < request.track_sectors) return "the track shrank";
  // Sector by sector: free in the request, and taken by which new extent.
  const std::int64_t end = plan.track_sectors;
  std::vector<bool> free(static_cast<std::size_t>(end), false);
  for (const SectorRun& z : request.zeros) {
    for (std::int64_t s = std::max<std::int64_t>(z.first, 0);
         s < std::min(z.first + z.count, request.track_sectors); ++s) {
      free[static_cast<std::size_t>(s)] = true;
    }
  }
  // Claims are applied after zero runs, so a sector in both ends up not free.
  for (const SectorRun& c : request.claimed) {
    for (std::int64_t s = std::max<std::int64_t>(c.first, 0); s < std::min(c.first + c.count, end);
         ++s) {
      free[static_cast<std::size_t>(s)] = false;
    }
  }
  // Sectors past the old track are new: free for the files sent there.
  for (std::int64_t s = request.track_sectors; s < end; ++s) free[static_cast<std::size_t>(s)] = true;
  std::vector<bool> taken(static_cast<std::size_t>(end), false);
  bool all_stayed = true;
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    const GrownFile& g = request.grown[i];
    const FilePlan& f = plan.files[i];
    if (f.from != g.first || f.sectors != g.needed) return "a plan is of another file";
    const bool stays = f.placement == FilePlacement::After;
    if (stays && f.to != g.first) return "a file that moved is said to stay";
    all_stayed = all_stayed && stays;
    if (f.to < 0 || f.to + f.sectors > end) return "a file lies past the track";
    // A file that stays keeps its own sectors; every other sector it takes must be free.
    const std::int64_t own_end = stays ? g.first + g.sectors : f.to;
    for (std::int64_t s = f.to; s < f.to + f.sectors; ++s) {
      const auto k = static_cast<std::size_t>(s);
      if (taken[k]) return "two files share a sector";
      taken[k] = true;
      if (s >= own_end && !free[k]) return "a file takes a sector that is not free";
    }
  }
  if (request.relocate ? !plan.fits : plan.fits != all_stayed) return "the plan's fit is wrong";
  return {};
}

}  // namespace

std::string check_image_layout(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  LayoutRequest request;
  request.track_sectors = in.next(4000);
  const std::int64_t claims = in.next(24);
  for (std::int64_t i = 0; i < claims; ++i) {
    // Braced initialisers are evaluated left to right, so the start is read before the count.
    request.claimed.push_back({in.next(4100), in.next(300)});
  }
  const std::int64_t zeros = in.next(24);
  for (std::int64_t i = 0; i < zeros; ++i) request.zeros.push_back({in.next(4100), in.next(600)});
  // Grown files lie in the track in claims of their own, apart, as a volume's files do.
  std::int64_t at = in.next(200);
  while (in.more() && request.grown.size() < 12) {
    const std::int64_t sectors = in.next(100);
    if (at + sectors > request.track_sectors) break;
    // At least one sector more than the file has, so every file really grows.
    const std::int64_t needed = sectors + 1 + in.next(400);
    request.grown.push_back({"F", at, sectors, needed});
    request.claimed.push_back({at, sectors});
    at += sectors + in.next(300);
  }
  for (const bool relocate : {false, true}) {
    request.relocate = relocate;
    if (std::string fault = check(request); !fault.empty()) return fault;
  }
  return {};
}
