/*
 * Walks the rebuilt archive afresh and sets it against the earlier walk of the original, pairing
 * entries by their index. Equal counts are therefore required before anything is paired. An
 * unedited picture passes by the first proof that holds: its place in the splicing, equal record
 * bytes, or equal decoded results. An edited one is decoded and compared by digest. The first
 * difference ends the check.
 */
#include "pack/verify.h"

#include <algorithm>

#include "pack/reencode.h"

namespace {

// The offset is left out on purpose: a record behind one that grew lies further on and is still
// the same picture.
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
  return origin != nullptr && now.size == before.size &&
         original_position(*origin, now.offset, size) == before.offset;
}

}  // namespace

Result<void> verify_archive(
    const CatalogueRow& row, const ArchiveBytes& original, const WalkedArchive& walked,
    const ArchiveBytes& rebuilt, const SplicedView* origin,
    const std::vector<std::pair<std::size_t, const PictureDigest*>>& changed, RunState& a,
    RunState& b) {
  const WalkedArchive now = walk_source(row, rebuilt.index, rebuilt.bytes);
  if (now.pictures.size() != walked.pictures.size() || now.skips.size() != walked.skips.size()) {
    return not_verified(std::string(row.base_name));
  }
  for (std::size_t i = 0; i < now.skips.size(); ++i) {
    if (!same_skip(now.skips[i], walked.skips[i])) return not_verified(walked.skips[i].label);
  }
  // Null marks a picture that wasn't edited. The counts are equal by now, so an index into
  // `walked` also serves `now`.
  std::vector<const PictureDigest*> expected(walked.pictures.size(), nullptr);
  for (const auto& [index, picture] : changed) expected[index] = picture;

  Picture was;
  Picture is;
  std::vector<std::uint8_t> record;
  std::vector<std::uint8_t> record_before;
  for (std::size_t i = 0; i < now.pictures.size(); ++i) {
    const WalkedPicture& before = walked.pictures[i];
    if (!same_place(now.pictures[i], before)) return not_verified(before.stem);
    // An edited picture never takes this shortcut or the one below, so its digest is checked even
    // if its bytes are the same as before.
    if (expected[i] == nullptr && known_unchanged(origin, now.pictures[i], before)) continue;
    if (!read_record(rebuilt.bytes, now.pictures[i], record) ||
        !read_record(original.bytes, before, record_before)) {
      return Error{ErrorCode::RecordNotRead, before.stem};
    }
    // The decoder reads nothing but the record's bytes: the same bytes decode the same.
    if (expected[i] == nullptr && record == record_before) continue;
    const Result<void> decoded = decode_to_picture(a, record, is);
    if (expected[i] != nullptr) {
      // For an edited picture a failed decode is a mismatch, whatever the original record did.
      if (!decoded || digest_of(is) != *expected[i]) {
        return not_verified(before.stem);
      }
      continue;
    }
    const Result<void> decoded_before = decode_to_picture(b, record_before, was);
    // A record that didn't decode before may still fail, but with the same code. The pictures are
    // compared only after a successful decode, since otherwise `is` and `was` may hold an earlier
    // round's picture.
    if (failure_code(decoded) != failure_code(decoded_before) ||
        (decoded && !same_picture(is, was))) {
      return not_verified(before.stem);
    }
  }
  return {};
}
