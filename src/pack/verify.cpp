/*
 * Walks the rebuilt archive and compares it with the original's walk, from cheap to costly: the
 * counts, the skipped units, each picture's place, and then the records themselves. Records that
 * the splicing shows to be untouched are left out, and the rest are listed and spread over the
 * workers by for_each_index. Workers share only read-only input: each decodes with run states of
 * its own and stores its result in the slot of the picture it checked. The slots are searched in
 * walk order afterwards, which keeps the reported error independent of thread timing.
 */
#include "pack/verify.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "pack/parallel.h"
#include "pack/reencode.h"

namespace {

// Offset and size are left out on purpose, since splicing moves and resizes records.
bool same_place(const WalkedPicture& a, const WalkedPicture& b) {
  return a.stem == b.stem && a.unit == b.unit && a.item == b.item;
}

bool same_skip(const WalkedSkip& a, const WalkedSkip& b) {
  return a.label == b.label && a.reason == b.reason && a.unit == b.unit;
}

Error not_verified(const std::string& name) { return Error{ErrorCode::NotVerified, name}; }

// Whether the record found now is, by the splicing, the original record's own bytes.
bool known_unchanged(const SplicedView* origin, const WalkedPicture& now,
                     const WalkedPicture& before) {
  const auto size = static_cast<std::int64_t>(now.size);
  // An empty record gets -1 from original_position and so goes on to the full check.
  return origin != nullptr && now.size == before.size &&
         original_position(*origin, now.offset, size) == before.offset;
}

// The check of one picture of the walk: the error it fails with, if any.
struct PictureCheck {
  const ArchiveBytes& original;
  const ArchiveBytes& rebuilt;
  const WalkedPicture& now;
  const WalkedPicture& before;
  const PictureDigest* expected;  // null: as the original decodes
};

std::optional<Error> check_picture(const PictureCheck& c, RunState& a, RunState& b) {
  std::vector<std::uint8_t> record;
  std::vector<std::uint8_t> record_before;
  if (!read_record(c.rebuilt.bytes, c.now, record) ||
      !read_record(c.original.bytes, c.before, record_before)) {
    return Error{ErrorCode::RecordNotRead, c.before.stem};
  }
  // The decoder reads nothing but the record's bytes: the same bytes decode the same.
  if (c.expected == nullptr && record == record_before) return std::nullopt;
  Picture is;
  const Result<void> decoded = decode_to_picture(a, record, is);
  if (c.expected != nullptr) {
    // A changed picture has to decode, even if the original record didn't.
    if (!decoded || digest_of(is) != *c.expected) return not_verified(c.before.stem);
    return std::nullopt;
  }
  Picture was;
  const Result<void> decoded_before = decode_to_picture(b, record_before, was);
  // A record that the decoder refuses in the original must be refused with the same code now;
  // there are then no pixels to compare.
  if (failure_code(decoded) != failure_code(decoded_before) ||
      (decoded && !same_picture(is, was))) {
    return not_verified(c.before.stem);
  }
  return std::nullopt;
}

// Buffers for the decoding of one worker other than the calling thread.
struct WorkerSpace {
  DecodeSpace a;
  DecodeSpace b;
};

}  // namespace

Result<void> verify_archive(
    const CatalogueRow& row, const ArchiveBytes& original, const WalkedArchive& walked,
    const ArchiveBytes& rebuilt, const SplicedView* origin,
    const std::vector<std::pair<std::size_t, const PictureDigest*>>& changed, RunState& a,
    RunState& b, std::size_t jobs) {
  const WalkedArchive now = walk_source(row, rebuilt.index, rebuilt.bytes);
  // Equal counts also let the loops below use one index for both walks.
  if (now.pictures.size() != walked.pictures.size() || now.skips.size() != walked.skips.size()) {
    return not_verified(std::string(row.base_name));
  }
  for (std::size_t i = 0; i < now.skips.size(); ++i) {
    if (!same_skip(now.skips[i], walked.skips[i])) return not_verified(walked.skips[i].label);
  }
  std::vector<const PictureDigest*> expected(walked.pictures.size(), nullptr);
  // Each index must be below the number of pictures in `walked`.
  for (const auto& [index, picture] : changed) expected[index] = picture;

  std::vector<std::size_t> to_check;
  for (std::size_t i = 0; i < now.pictures.size(); ++i) {
    const WalkedPicture& before = walked.pictures[i];
    if (!same_place(now.pictures[i], before)) return not_verified(before.stem);
    // A picture with an expected digest is never passed over here, even if its bytes didn't move
    // or change.
    if (expected[i] == nullptr && known_unchanged(origin, now.pictures[i], before)) continue;
    to_check.push_back(i);
  }
  std::vector<std::optional<Error>> failures(to_check.size());
  // At least one worker, even with nothing to check or `jobs` at 0, and no more than there are
  // pictures: 8 jobs for 3 pictures give 3.
  const std::size_t workers = std::max<std::size_t>(1, std::min(jobs, to_check.size()));
  // Held by pointer because a DecodeSpace can't be copied or moved, and filled only when a worker
  // gets its first picture. Slot 0 stays null, as worker 0 decodes with the caller's `a` and `b`.
  std::vector<std::unique_ptr<WorkerSpace>> spaces(workers);
  for_each_index(to_check.size(), workers, [&](std::size_t k, std::size_t worker) {
    const std::size_t i = to_check[k];
    if (worker != 0 && !spaces[worker]) spaces[worker] = std::make_unique<WorkerSpace>();
    RunState& mine_a = worker == 0 ? a : spaces[worker]->a.state;
    RunState& mine_b = worker == 0 ? b : spaces[worker]->b.state;
    failures[k] = check_picture(
        {original, rebuilt, now.pictures[i], walked.pictures[i], expected[i]}, mine_a, mine_b);
  });
  // `to_check` was filled in ascending order, so the first failure found here is the earliest in
  // the walk.
  for (std::optional<Error>& failure : failures) {
    if (failure) return std::move(*failure);
  }
  return {};
}
