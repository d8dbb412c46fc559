/*
 * Turns an ordered list of splices into stretches that cover the new archive end to end, and
 * answers reads from them. order_splices has to accept the list first, because the sizes and
 * stretches are computed on the assumption that splices ascend and don't overlap. spliced_view
 * builds the stretches, and spliced_source wraps them in a ByteSource whose reads go through
 * read_spliced_at to the original or to a splice's bytes. The stretches point into the splices'
 * own vectors, so the archive's splices must stay unchanged while a view is in use.
 */
#include "pack/splice.h"

#include <algorithm>
#include <cstring>

bool order_splices(std::vector<Splice>& splices) {
  // An insertion has to come before a replacement at the same start: at 100, an insertion ends at
  // 100 and passes the overlap check below, while a replacement of 10 bytes put first would end at
  // 110 and fail it.
  std::stable_sort(splices.begin(), splices.end(),
                   [](const Splice& a, const Splice& b) {
                     return a.start < b.start ||
                            (a.start == b.start && a.old_length == 0 && b.old_length > 0);
                   });
  for (std::size_t i = 1; i < splices.size(); ++i) {
    // Comparing neighbours is enough once the starts ascend. Splices that merely touch are
    // accepted.
    if (splices[i - 1].start + splices[i - 1].old_length > splices[i].start) return false;
  }
  return true;
}

std::int64_t moved_position(const std::vector<Splice>& splices, std::int64_t position) {
  std::int64_t moved = position;
  for (const Splice& s : splices) {
    // An insertion exactly at `position` counts, so that byte moves behind it. With 10 bytes at
    // 100 replaced by 16, position 110 becomes 116, while 105, inside the replaced bytes, stays
    // 105.
    if (s.start + s.old_length <= position) {
      moved += static_cast<std::int64_t>(s.bytes.size()) - s.old_length;
    }
  }
  return moved;
}

std::int64_t spliced_size(const SplicedArchive& archive) {
  std::int64_t end = archive.original_size;
  std::int64_t growth = 0;
  for (const Splice& s : archive.splices) {
    // A splice past the end lengthens the original with zeros first: for 100 bytes and a splice at
    // 120 that puts 4 bytes in place of 10, the end is 130, the growth -6 and the size 124.
    end = std::max(end, s.start + s.old_length);
    growth += static_cast<std::int64_t>(s.bytes.size()) - s.old_length;
  }
  return end + growth;
}

bool spliced_in_place(const SplicedArchive& archive) {
  return std::ranges::all_of(archive.splices, [&](const Splice& s) {
    return static_cast<std::int64_t>(s.bytes.size()) == s.old_length &&
           s.start + s.old_length <= archive.original_size;
  });
}

std::vector<Stretch> stretches_of(const SplicedArchive& archive) {
  std::vector<Stretch> out;
  std::int64_t from = 0;  // the next original byte
  std::int64_t at = 0;
  const auto original_until = [&](std::int64_t until) {
    // An empty gap gives no stretch, which keeps every length above 0.
    if (until > from) out.push_back({at, until - from, from, nullptr});
    at += until - from;
    from = until;
  };
  for (const Splice& s : archive.splices) {
    original_until(s.start);
    // A splice that only removes bytes adds no stretch; `from` still jumps over what it removed.
    if (!s.bytes.empty())
      out.push_back({at, static_cast<std::int64_t>(s.bytes.size()), 0, &s.bytes});
    at += static_cast<std::int64_t>(s.bytes.size());
    from = s.start + s.old_length;
  }
  original_until(std::max(from, archive.original_size));
  return out;
}

SplicedView spliced_view(const ByteSource& original, const SplicedArchive& archive) {
  return {&original, stretches_of(archive)};
}

namespace {

// The stretch that holds byte `position`, or the end.
std::vector<Stretch>::const_iterator stretch_at(const SplicedView& view, std::int64_t position) {
  // Finds the first stretch that begins after `position`; the one before it is the only one that
  // can hold the byte.
  const auto after = std::upper_bound(view.stretches.begin(), view.stretches.end(), position,
                                      [](std::int64_t p, const Stretch& s) { return p < s.at; });
  if (after == view.stretches.begin()) return view.stretches.end();
  const auto s = std::prev(after);
  return position < s->at + s->length ? s : view.stretches.end();
}

// Reads `size` bytes of original stretch `s` from `into` bytes into it: zeros past the
// original's end. Returns how many arrived.
std::size_t read_original(const ByteSource& original, const Stretch& s, std::int64_t into,
                          std::uint8_t* buffer, std::size_t size) {
  const std::int64_t from = s.from + into;
  std::size_t got = 0;
  if (from < original.size) {
    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(size), original.size - from));
    got = read_at(original, from, buffer, wanted);
    // Returned short, without zeros, so that a failed read can't pass for the padding past the
    // original's end.
    if (got < wanted) return got;  // a read error
  }
  std::memset(buffer + got, 0, size - got);
  return size;
}

std::size_t read_spliced_at(const void* context, std::int64_t offset, std::uint8_t* buffer,
                            std::size_t size) {
  const auto& view = *static_cast<const SplicedView*>(context);
  std::size_t done = 0;
  // The stretches follow each other without gaps, so `into` is above 0 only in the first one, and
  // each later one is read from its beginning.
  for (auto s = stretch_at(view, offset); s != view.stretches.end() && done < size; ++s) {
    const std::int64_t into = offset + static_cast<std::int64_t>(done) - s->at;
    const auto count = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(size - done), s->length - into));
    if (s->bytes != nullptr) {
      std::memcpy(buffer + done, s->bytes->data() + into, count);
    } else if (read_original(*view.original, *s, into, buffer + done, count) < count) {
      // Bytes that did arrive from the failing stretch aren't counted.
      return done;
    }
    done += count;
  }
  return done;
}

}  // namespace

ByteSource spliced_source(const SplicedView& view) {
  const std::int64_t size =
      view.stretches.empty() ? 0 : view.stretches.back().at + view.stretches.back().length;
  return ByteSource{read_spliced_at, &view, size};
}

std::int64_t original_position(const SplicedView& view, std::int64_t position,
                               std::int64_t length) {
  const auto s = stretch_at(view, position);
  // The range must fit in one stretch: where a splice only removed bytes, two original stretches
  // touch in the new archive but were apart in the original.
  if (s == view.stretches.end() || s->bytes != nullptr || length <= 0 ||
      position + length > s->at + s->length) {
    return -1;
  }
  const std::int64_t from = s->from + (position - s->at);
  // A stretch may run on into the zeros past the original's end, and those have no position there.
  return from + length <= view.original->size ? from : -1;
}

bool read_spliced(const ByteSource& original, const SplicedArchive& archive,
                  std::vector<std::uint8_t>& bytes) {
  const SplicedView view = spliced_view(original, archive);
  const ByteSource source = spliced_source(view);
  bytes.resize(static_cast<std::size_t>(source.size));
  return read_at(source, 0, bytes.data(), bytes.size()) == bytes.size() || bytes.empty();
}
