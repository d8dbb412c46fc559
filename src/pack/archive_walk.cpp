/*
 * Collects what a walker's callbacks report into a WalkedArchive, whose offsets and sizes later
 * lead back to single records. Memory archives take the same path as any other source. A record's
 * bytes are then either copied out with read_record or viewed in place with record_of.
 */
#include "pack/archive_walk.h"

#include <new>

#include "base/memory_source.h"
#include "base/run_state.h"
#include "output/naming.h"

namespace {

// The consumer holds a bare pointer to `walked`, which must stay in place until the walk ends.
WalkConsumer remembering(WalkedArchive& walked) {
  WalkConsumer consumer;
  consumer.context = &walked;
  consumer.unit_begins = [](void*, std::int32_t) {};
  consumer.picture = [](void* context, const FoundPicture& p) {
    static_cast<WalkedArchive*>(context)->pictures.push_back(
        {picture_stem(p.prefix, p.number), p.unit, p.item, p.offset, p.size});
    return WalkStep::Continue;
  };
  consumer.skipped = [](void* context, const SkippedUnit& unit) {
    // The label is copied into a string, so the skip owns its text after the walk.
    static_cast<WalkedArchive*>(context)->skips.push_back(
        {std::string(unit.label), unit.reason, unit.unit});
  };
  return consumer;
}

}  // namespace

WalkedArchive walk_source(const CatalogueRow& row, const IndexBlock& index,
                          const ByteSource& archive) {
  // Left as they come: the walkers use no byte they did not read (and a walk that reads no
  // records never touches most of them).
  const WalkBufferSpace buffers;
  if (!buffers.complete()) throw std::bad_alloc();
  WalkedArchive walked;
  // The consumer never stops the walk.
  walk_archive({row, index, archive, {buffers.chunk.get(), buffers.item.get()}, false},
               remembering(walked), &walked.layout);
  return walked;
}

WalkedArchive walk_in_memory(const CatalogueRow& row, const IndexBlock& index,
                             std::span<const std::uint8_t> archive) {
  const std::span<const std::uint8_t> view = archive;
  return walk_source(row, index, memory_source(view));
}

bool read_record(const ByteSource& archive, const WalkedPicture& picture,
                 std::vector<std::uint8_t>& bytes) {
  bytes.resize(picture.size);
  // An empty record counts as read whatever read_at returns. After a short read `bytes` still has
  // the full size, so its content counts only on true.
  return read_at(archive, picture.offset, bytes.data(), bytes.size()) == bytes.size() ||
         bytes.empty();
}

std::span<const std::uint8_t> record_of(std::span<const std::uint8_t> archive,
                                        const WalkedPicture& picture) {
  // A negative offset turns into a huge one here and fails the bounds test below.
  const auto offset = static_cast<std::size_t>(picture.offset);
  if (picture.size == 0 || offset >= archive.size()) return {};
  // In an archive of 100 bytes, a record of 20 at offset 90 gives min(20, 10) = 10 bytes.
  return archive.subspan(offset, std::min(picture.size, archive.size() - offset));
}
