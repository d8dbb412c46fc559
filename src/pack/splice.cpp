#include "pack/splice.h"

#include <algorithm>
#include <cstring>

bool order_splices(std::vector<Splice>& splices) {
  std::stable_sort(splices.begin(), splices.end(),
                   [](const Splice& a, const Splice& b) { return a.start < b.start; });
  for (std::size_t i = 1; i < splices.size(); ++i) {
    if (splices[i - 1].start + splices[i - 1].old_length > splices[i].start) return false;
  }
  return true;
}

std::vector<std::uint8_t> apply_splices(std::span<const std::uint8_t> original,
                                        const std::vector<Splice>& splices) {
  const auto size = static_cast<std::int64_t>(original.size());
  std::int64_t end = size;
  std::int64_t growth = 0;
  for (const Splice& s : splices) {
    end = std::max(end, s.start + s.old_length);
    growth += static_cast<std::int64_t>(s.bytes.size()) - s.old_length;
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(end + growth), 0);
  std::int64_t from = 0;  // the next original byte to copy
  std::int64_t to = 0;
  const auto copy_until = [&](std::int64_t until) {
    const std::int64_t available = std::clamp<std::int64_t>(std::min(until, size) - from, 0, size);
    if (available > 0) {
      std::memcpy(out.data() + to, original.data() + from, static_cast<std::size_t>(available));
    }
    to += until - from;
    from = until;
  };
  for (const Splice& s : splices) {
    copy_until(s.start);
    std::memcpy(out.data() + to, s.bytes.data(), s.bytes.size());
    to += static_cast<std::int64_t>(s.bytes.size());
    from = s.start + s.old_length;
  }
  copy_until(end);
  return out;
}

std::int64_t moved_position(const std::vector<Splice>& splices, std::int64_t position) {
  std::int64_t moved = position;
  for (const Splice& s : splices) {
    if (s.start + s.old_length <= position) {
      moved += static_cast<std::int64_t>(s.bytes.size()) - s.old_length;
    }
  }
  return moved;
}
