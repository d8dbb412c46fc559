#include "commands/pack/patch_plan.h"

#include <algorithm>
#include <map>

namespace {

constexpr auto USER_BYTES = static_cast<std::int64_t>(SECTOR_SIZE);

std::int64_t sectors_for(std::int64_t bytes) { return (bytes + USER_BYTES - 1) / USER_BYTES; }

// Adds a piece, joined to the one before when it goes on where that one ends.
void put(std::vector<PatchPiece>& pieces, PatchPiece piece) {
  if (piece.length <= 0) return;
  if (!pieces.empty()) {
    PatchPiece& last = pieces.back();
    if (last.same == piece.same && last.at + last.length == piece.at &&
        ((last.from < 0 && piece.from < 0) ||
         (last.from >= 0 && last.from + last.length == piece.from))) {
      last.length += piece.length;
      return;
    }
  }
  pieces.push_back(piece);
}

// Where user-data byte `offset` of the track's sector `sector` lies in the data file.
std::int64_t byte_of(const TrackLayout& track, std::int64_t sector, std::int64_t offset) {
  return track.first_byte + sector * track.sector_size + track.user_data_offset + offset;
}

// The user data of sector `sector` of file `f`, which its stretches describe.
void put_user_data(const TrackLayout& track, const RewrittenFile& f, std::int64_t sector,
                   std::vector<PatchPiece>& pieces) {
  const std::int64_t begin = (sector - f.file->extent_sector) * USER_BYTES;
  const std::int64_t end = begin + USER_BYTES;
  const std::int64_t base = byte_of(track, sector, 0) - begin;  // of file byte 0
  std::int64_t done = begin;
  const auto first = std::upper_bound(
      f.stretches->begin(), f.stretches->end(), begin,
      [](std::int64_t at, const Stretch& s) { return at < s.at + s.length; });
  for (auto s = first; s != f.stretches->end() && s->at < end; ++s) {
    const std::int64_t a = std::max(begin, s->at);
    const std::int64_t b = std::min(end, s->at + s->length);
    if (s->bytes == nullptr) {
      // Old bytes: those the old file held, each piece within one of its sectors.
      std::int64_t o = s->from + (a - s->at);
      const std::int64_t held_end = std::min(s->from + (b - s->at), f.file->size);
      for (std::int64_t t = a; o < held_end;) {
        const std::int64_t n = std::min(held_end - o, USER_BYTES - o % USER_BYTES);
        put(pieces, {base + t, n,
                     byte_of(track, f.file->extent_sector + o / USER_BYTES, o % USER_BYTES), true});
        t += n;
        o += n;
        done = t;
      }
    }
    if (done < b) {
      put(pieces, {base + done, b - done, base + done, false});
      done = b;
    }
  }
  put(pieces, {base + done, end - done, base + done, false});  // past the new end: zeros
}

}  // namespace

std::vector<PatchPiece> rewritten_pieces(const TrackLayout& track,
                                         const std::vector<RewrittenFile>& files) {
  // The rebuilt sectors, each with the file whose bytes fill it (none: a directory sector).
  std::map<std::int64_t, const RewrittenFile*> rebuilt;
  for (const RewrittenFile& f : files) {
    for (std::int64_t k = 0; k < sectors_for(f.new_size); ++k) {
      rebuilt[f.file->extent_sector + k] = &f;
    }
  }
  for (const RewrittenFile& f : files) {
    if (f.new_size != f.file->size) rebuilt.emplace(f.file->directory_record_sector, nullptr);
  }
  std::vector<PatchPiece> pieces;
  for (const auto& [sector, f] : rebuilt) {
    const std::int64_t start = track.first_byte + sector * track.sector_size;
    const std::int64_t end = start + track.sector_size;
    if (f == nullptr || f->stretches == nullptr) {
      put(pieces, {start, track.sector_size, start, false});
    } else {
      const std::int64_t user = start + track.user_data_offset;
      put(pieces, {start, user - start, start, false});
      put_user_data(track, *f, sector, pieces);
      put(pieces, {user + USER_BYTES, end - user - USER_BYTES, user + USER_BYTES, false});
    }
  }
  return pieces;
}

std::vector<PatchPiece> patch_plan(const std::vector<ImageRun>& layout,
                                   const std::vector<PatchPiece>& known) {
  std::vector<PatchPiece> pieces;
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
      put(pieces, {done, a - done, done, false});
      put(pieces, {a, b - a, q->from < 0 ? -1 : q->from + (a - q->at), q->same});
      done = b;
    }
    put(pieces, {done, end - done, done, false});
  }
  return pieces;
}
