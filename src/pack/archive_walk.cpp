#include "pack/archive_walk.h"

#include <memory>

#include "base/memory_source.h"
#include "base/run_state.h"
#include "output/naming.h"

namespace {

WalkConsumer remembering(WalkedArchive& walked) {
  WalkConsumer consumer;
  consumer.context = &walked;
  consumer.unit_begins = [](void*, std::int32_t) {};
  consumer.picture = [](void* context, const FoundPicture& p) -> MaybeFailure {
    static_cast<WalkedArchive*>(context)->pictures.push_back(
        {picture_stem(p.prefix, p.number), p.unit, p.item, p.offset, p.size});
    return std::nullopt;
  };
  consumer.skipped = [](void* context, const SkippedUnit& unit) {
    static_cast<WalkedArchive*>(context)->skips.push_back(
        {std::string(unit.label), std::string(unit.reason), unit.unit});
  };
  return consumer;
}

}  // namespace

WalkedArchive walk_in_memory(const CatalogueRow& row, const IndexBlock& index,
                             std::span<const std::uint8_t> archive) {
  const auto chunk = std::make_unique<std::uint8_t[]>(CHUNK_SIZE);
  const auto item = std::make_unique<std::uint8_t[]>(ITEM_SIZE);
  const std::span<const std::uint8_t> view = archive;
  const ByteSource source = memory_source(view);
  WalkedArchive walked;
  // The consumer never fails, so neither does the walk.
  (void)walk_archive({row, index, source, {chunk.get(), item.get()}}, remembering(walked),
                     &walked.layout);
  return walked;
}

std::span<const std::uint8_t> record_of(std::span<const std::uint8_t> archive,
                                        const WalkedPicture& picture) {
  const auto offset = static_cast<std::size_t>(picture.offset);
  if (picture.size == 0 || offset >= archive.size()) return {};
  return archive.subspan(offset, std::min(picture.size, archive.size() - offset));
}
