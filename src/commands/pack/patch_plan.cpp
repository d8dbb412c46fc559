#include "commands/pack/patch_plan.h"

#include <algorithm>

namespace {

constexpr auto USER_BYTES = static_cast<std::int64_t>(SECTOR_SIZE);

std::int64_t sectors_for(std::int64_t bytes) { return (bytes + USER_BYTES - 1) / USER_BYTES; }

// Adds a piece, joined to the one before when it goes on where that one ends.
void put(std::vector<PatchPiece>& pieces, PatchPiece piece) {
  if (piece.length <= 0) return;
  if (!pieces.empty()) {
    PatchPiece& last = pieces.back();
    if (last.same == piece.same && last.look == piece.look && last.at + last.length == piece.at &&
        ((last.from < 0 && piece.from < 0) ||
         (last.from >= 0 && last.from + last.length == piece.from))) {
      last.length += piece.length;
      return;
    }
  }
  pieces.push_back(piece);
}

// Where user-data byte `offset` of the track's sector `sector` lies in its data file.
std::int64_t byte_of(const TrackLayout& track, std::int64_t sector, std::int64_t offset) {
  return track.first_byte + sector * track.sector_size + track.user_data_offset + offset;
}

// The user data of the new image's sector `sector`, holding the file's bytes from `begin`,
// which its stretches describe. Returns the source sector that its first old bytes come from,
// or -1 when it has none.
std::int64_t put_user_data(const PatchTracks& tracks, const RewrittenFile& f, std::int64_t sector,
                           std::vector<PatchPiece>& pieces) {
  const std::int64_t begin = (sector - f.new_extent) * USER_BYTES;
  const std::int64_t end = begin + USER_BYTES;
  const std::int64_t base = byte_of(tracks.target, sector, 0) - begin;  // of file byte 0
  std::int64_t came_from = -1;
  std::int64_t done = begin;
  const auto first =
      std::upper_bound(f.stretches->begin(), f.stretches->end(), begin,
                       [](std::int64_t at, const Stretch& s) { return at < s.at + s.length; });
  for (auto s = first; s != f.stretches->end() && s->at < end; ++s) {
    const std::int64_t a = std::max(begin, s->at);
    const std::int64_t b = std::min(end, s->at + s->length);
    if (s->bytes == nullptr) {
      // Old bytes: those the old file held, each piece within one of its sectors.
      std::int64_t o = s->from + (a - s->at);
      const std::int64_t held_end = std::min(s->from + (b - s->at), f.file->size);
      if (o < held_end && came_from < 0) came_from = f.file->extent_sector + o / USER_BYTES;
      for (std::int64_t t = a; o < held_end;) {
        const std::int64_t n = std::min(held_end - o, USER_BYTES - o % USER_BYTES);
        put(pieces, {base + t, n,
                     byte_of(tracks.source, f.file->extent_sector + o / USER_BYTES, o % USER_BYTES),
                     true, true});
        t += n;
        o += n;
        done = t;
      }
    }
    if (done < b) {
      // New bytes: looked for where the old file's bytes of that place were.
      const std::int64_t like = f.file->extent_sector * USER_BYTES + done;
      put(pieces, {base + done, b - done,
                   byte_of(tracks.source, like / USER_BYTES, like % USER_BYTES), false});
      done = b;
    }
  }
  if (done < end) put(pieces, {base + done, end - done, -1, false});  // past the new end: zeros
  return came_from;
}

// The same sector of the source's track as `byte` of the new image's, or -1.
std::int64_t same_place(const PatchTracks& tracks, std::int64_t byte) {
  const TrackLayout& t = tracks.target;
  const std::int64_t in_track = byte - t.first_byte;
  if (in_track < 0) return byte < tracks.source.first_byte ? byte : -1;
  const std::int64_t sector = in_track / t.sector_size;
  if (sector >= tracks.source.sector_count) return -1;
  std::int64_t offset = in_track % t.sector_size;
  if (t.sector_size == tracks.source.sector_size) {
    return tracks.source.first_byte + sector * t.sector_size + offset;
  }
  return byte_of(tracks.source, sector, offset - t.user_data_offset);  // the cooked form
}

// The pieces of the new image's sector `sector`, which file `f` fills.
void put_sector(const PatchTracks& tracks, const RewrittenFile& f, std::int64_t sector,
                std::vector<PatchPiece>& pieces, std::vector<PatchPiece>& user_data) {
  const TrackLayout& t = tracks.target;
  const TrackLayout& s = tracks.source;
  const std::int64_t start = t.first_byte + sector * t.sector_size;
  const std::int64_t user = start + t.user_data_offset;
  if (f.stretches == nullptr) {
    put(pieces, {start, t.sector_size, same_place(tracks, start), false});
    return;
  }
  user_data.clear();
  std::int64_t came_from = put_user_data(tracks, f, sector, user_data);
  if (came_from < 0) came_from = sector < s.sector_count ? sector : -1;
  // A raw sector's header and codes are looked for first in the sector its user data came
  // from: its parity bytes that the header doesn't reach are the same.
  const std::int64_t old_start = came_from < 0 ? -1 : s.first_byte + came_from * s.sector_size;
  const std::int64_t tail = t.user_data_offset + USER_BYTES;
  put(pieces, {start, user - start, old_start, false});
  for (const PatchPiece& piece : user_data) put(pieces, piece);
  put(pieces, {start + tail, t.sector_size - tail, old_start < 0 ? -1 : old_start + tail, false});
}

// An equal stretch shorter than this between changed bytes is taken as changed too: each piece
// costs more than the few bytes it spares.
constexpr std::int64_t LEAST_SAME = 16;

}  // namespace

std::vector<Stretch> stretches_against(const std::vector<std::uint8_t>& old,
                                       const std::vector<std::uint8_t>& now) {
  std::vector<Stretch> stretches;
  const auto size = static_cast<std::int64_t>(now.size());
  const auto common = static_cast<std::int64_t>(std::min(old.size(), now.size()));
  const auto put = [&](std::int64_t at, std::int64_t end, bool same) {
    if (end <= at) return;
    if (!stretches.empty() && (stretches.back().bytes == nullptr) == same) {
      stretches.back().length = end - stretches.back().at;
      return;
    }
    stretches.push_back({at, end - at, same ? at : 0, same ? nullptr : &now});
  };
  std::int64_t i = 0;
  while (i < common) {
    std::int64_t j = i;
    while (j < common && old[static_cast<std::size_t>(j)] == now[static_cast<std::size_t>(j)]) ++j;
    // [i, j) alike; a short stretch between changes goes with them.
    put(i, j, j - i >= LEAST_SAME || i == 0 || j == common);
    i = j;
    while (j < common && old[static_cast<std::size_t>(j)] != now[static_cast<std::size_t>(j)]) ++j;
    put(i, j, false);
    i = j;
  }
  put(common, size, false);
  return stretches;
}

std::vector<PatchPiece> rewritten_pieces(const PatchTracks& tracks,
                                         const std::vector<RewrittenFile>& files) {
  // The files in the order of their sectors in the new image (no two share one).
  std::vector<const RewrittenFile*> in_order;
  std::int64_t sectors = 0;
  for (const RewrittenFile& f : files) {
    in_order.push_back(&f);
    sectors += sectors_for(f.new_size);
  }
  std::sort(in_order.begin(), in_order.end(), [](const RewrittenFile* a, const RewrittenFile* b) {
    return a->new_extent < b->new_extent;
  });
  std::vector<PatchPiece> pieces;
  pieces.reserve(static_cast<std::size_t>(sectors) * 4);  // about as many as a raw sector has
  std::vector<PatchPiece> user_data;
  for (const RewrittenFile* f : in_order) {
    for (std::int64_t sector = f->new_extent; sector < f->new_extent + sectors_for(f->new_size);
         ++sector) {
      put_sector(tracks, *f, sector, pieces, user_data);
    }
  }
  return pieces;
}

std::vector<PatchPiece> patch_plan(const std::vector<ImageRun>& layout,
                                   const std::vector<PatchPiece>& known,
                                   const PatchTracks& tracks) {
  std::vector<PatchPiece> pieces;
  pieces.reserve(known.size() + 2 * layout.size());
  // Bytes of its own that `known` doesn't describe, a sector at most at a time.
  const auto put_own = [&](std::int64_t a, std::int64_t b) {
    while (a < b) {
      const std::int64_t in_sector =
          tracks.target.sector_size - (a - tracks.target.first_byte) % tracks.target.sector_size;
      const std::int64_t n = a < tracks.target.first_byte
                                 ? std::min(b, tracks.target.first_byte) - a
                                 : std::min(b - a, in_sector);
      put(pieces, {a, n, same_place(tracks, a), false});
      a += n;
    }
  };
  auto k = known.begin();
  for (const ImageRun& run : layout) {
    const std::int64_t end = run.new_byte + run.size;
    if (run.source_byte != NEW_BYTES) {
      put(pieces, {run.new_byte, run.size, run.source_byte, true});
      continue;
    }
    std::int64_t done = run.new_byte;
    while (k != known.end() && k->at + k->length <= done) ++k;
    for (auto q = k; q != known.end() && q->at < end; ++q) {
      const std::int64_t a = std::max(done, q->at);
      const std::int64_t b = std::min(end, q->at + q->length);
      if (a >= b) continue;
      put_own(done, a);
      put(pieces, {a, b - a, q->from < 0 ? -1 : q->from + (a - q->at), q->same, q->look});
      done = b;
    }
    put_own(done, end);
  }
  return pieces;
}
