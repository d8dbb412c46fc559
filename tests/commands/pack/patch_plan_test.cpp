#include "commands/pack/patch_plan.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::int64_t USER = 2048;

struct Case {
  const char* name;
  TrackLayout source;
  TrackLayout target;
  std::int64_t new_extent;  // where the file lies in the new image
};

TrackLayout raw(TrackMode mode) {
  return {mode, 2352, mode == TrackMode::Mode1Raw ? 16 : 24, 0, 40};
}
const TrackLayout ISO{TrackMode::Mode1Cooked, 2048, 0, 0, 40};

std::int64_t byte_of(const TrackLayout& t, std::int64_t sector, std::int64_t offset) {
  return t.first_byte + sector * t.sector_size + t.user_data_offset + offset;
}

// A file of 10 sectors at sector 10 of a track of 40, rebuilt as the splice machinery does:
// its first 3,000 bytes kept, 500 new ones, then the rest of the old bytes moved back by 500
// (across sector boundaries), its last sector padded with zeros. The new image is the old one
// with the file's sectors written anew (where the case puts them): their headers the old
// sector's, their codes new. Every piece the plan calls a copy must hold the new image's bytes,
// and every old byte of the file must be a copy.
TEST(PatchPlan, CopiesAreTheNewImagesBytesAndCoverEveryOldByte) {
  const std::vector<Case> cases{
      {"iso in place", ISO, ISO, 10},
      {"iso moved to the end", ISO, {TrackMode::Mode1Cooked, 2048, 0, 0, 52}, 40},
      {"mode 1 in place", raw(TrackMode::Mode1Raw), raw(TrackMode::Mode1Raw), 10},
      {"mode 2 moved to a free run", raw(TrackMode::Mode2Form1Raw), raw(TrackMode::Mode2Form1Raw),
       25},
      {"mode 1 written cooked, moved", raw(TrackMode::Mode1Raw), ISO, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(7);
    const auto noise = [&](std::size_t n) {
      Bytes b(n);
      for (auto& x : b) x = static_cast<std::uint8_t>(random());
      return b;
    };
    const Bytes source = noise(static_cast<std::size_t>(c.source.sector_size * 40));
    DiscFile old_file{"BGCG.PAK", 10, 10 * USER, 0, 0};
    Bytes old_bytes;
    for (std::int64_t s = 10; s < 20; ++s) {
      const auto at = source.begin() + byte_of(c.source, s, 0);
      old_bytes.insert(old_bytes.end(), at, at + USER);
    }
    const Bytes added = noise(500);
    const std::int64_t new_size = 10 * USER + 500 - 700;  // the last 700 old bytes dropped
    const std::vector<Stretch> stretches{
        {0, 3000, 0, nullptr}, {3000, 500, 0, &added}, {3500, new_size - 3500, 3000, nullptr}};
    Bytes new_file(old_bytes.begin(), old_bytes.begin() + 3000);
    new_file.insert(new_file.end(), added.begin(), added.end());
    new_file.insert(new_file.end(), old_bytes.begin() + 3000, old_bytes.begin() + (new_size - 500));

    // The new image: the source's track in the target's layout, then the file written anew.
    const std::int64_t sectors = std::max<std::int64_t>(40, c.new_extent + 10);
    Bytes target(static_cast<std::size_t>(sectors * c.target.sector_size));
    std::vector<ImageRun> layout;
    const auto note = [&](std::int64_t at, std::int64_t n, std::int64_t from) {
      if (!layout.empty() && layout.back().new_byte + layout.back().size == at &&
          ((from == NEW_BYTES && layout.back().source_byte == NEW_BYTES) ||
           (from != NEW_BYTES && layout.back().source_byte + layout.back().size == from))) {
        layout.back().size += n;
      } else {
        layout.push_back({at, n, from});
      }
    };
    for (std::int64_t s = 0; s < sectors; ++s) {
      const std::int64_t at = s * c.target.sector_size;
      const bool file = s >= c.new_extent && s < c.new_extent + 10;
      if (s < 40 && !file) {
        const std::int64_t from = c.target.sector_size == c.source.sector_size
                                      ? s * c.source.sector_size
                                      : byte_of(c.source, s, 0);
        std::copy_n(source.begin() + from, c.target.sector_size, target.begin() + at);
        note(at, c.target.sector_size, from);
        continue;
      }
      const Bytes codes = noise(static_cast<std::size_t>(c.target.sector_size));
      std::copy(codes.begin(), codes.end(), target.begin() + at);
      if (file) {
        const std::int64_t k = s - c.new_extent;
        const std::int64_t old_sector = std::min<std::int64_t>(s, 39);
        std::copy_n(source.begin() + old_sector * c.source.sector_size, c.target.user_data_offset,
                    target.begin() + at);  // the header
        const std::int64_t n = std::clamp<std::int64_t>(new_size - k * USER, 0, USER);
        std::fill_n(target.begin() + byte_of(c.target, s, 0), USER, 0);
        std::copy_n(new_file.begin() + k * USER, n, target.begin() + byte_of(c.target, s, 0));
      }
      note(at, c.target.sector_size, NEW_BYTES);
    }

    const PatchTracks tracks{c.source, c.target};
    const std::vector<RewrittenFile> files{{&old_file, new_size, c.new_extent, &stretches}};
    const std::vector<PatchPiece> plan =
        patch_plan(layout, rewritten_pieces(tracks, files), tracks);
    std::int64_t done = 0;
    std::int64_t copied_in_file = 0;
    for (const PatchPiece& p : plan) {
      ASSERT_EQ(p.at, done);
      ASSERT_GT(p.length, 0);
      done += p.length;
      if (!p.same) continue;
      ASSERT_GE(p.from, 0);
      ASSERT_LE(p.from + p.length, static_cast<std::int64_t>(source.size()));
      ASSERT_TRUE(std::equal(target.begin() + p.at, target.begin() + p.at + p.length,
                             source.begin() + p.from))
          << "piece at " << p.at;
      if (p.at >= byte_of(c.target, c.new_extent, 0) &&
          p.at < c.new_extent * c.target.sector_size + 10 * c.target.sector_size) {
        copied_in_file += p.length;
      }
    }
    EXPECT_EQ(done, static_cast<std::int64_t>(target.size()));
    EXPECT_EQ(copied_in_file, new_size - 500);  // every old byte, and only those
  }
}

}  // namespace

namespace {

// The index against its old bytes: each changed entry a stretch of new bytes, the rest old
// bytes at their own place; a few alike bytes between two changes go with them, and a file
// that got longer ends in new bytes.
TEST(StretchesAgainst, OldBytesWhereAlikeNewBytesElsewhere) {
  Bytes old(4096);
  for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<std::uint8_t>(i * 7 + 1);
  Bytes now = old;
  now[100] ^= 1;   // one entry
  now[2000] ^= 1;  // two entries 5 bytes apart: one stretch
  now[2006] ^= 1;
  now.insert(now.end(), {1, 2, 3});  // grown by 3 bytes
  const std::vector<Stretch> got = stretches_against(old, now);
  const std::vector<std::array<std::int64_t, 3>> expected{{0, 100, 0},        {100, 1, -1},
                                                          {101, 1899, 101},   {2000, 7, -1},
                                                          {2007, 2089, 2007}, {4096, 3, -1}};
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(got[k].at, expected[k][0]);
    EXPECT_EQ(got[k].length, expected[k][1]);
    if (expected[k][2] < 0) {
      EXPECT_EQ(got[k].bytes, &now);
    } else {
      EXPECT_EQ(got[k].bytes, nullptr);
      EXPECT_EQ(got[k].from, expected[k][2]);
    }
  }
  EXPECT_TRUE(stretches_against(old, old).size() == 1 &&
              stretches_against(old, old)[0].bytes == nullptr);
}

}  // namespace
