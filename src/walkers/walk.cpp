#include "walkers/walk.h"

MaybeFailure walk_archive(const WalkInput& input, const WalkConsumer& consumer,
                          ArchiveLayout* layout) {
  if (layout != nullptr) layout->walker = input.row.walker;
  switch (input.row.walker) {
    case WalkerKind::SectorTable:
      return walk_sector_table(input, consumer, layout);
    case WalkerKind::Bundle:
      return walk_bundles(input, consumer, layout);
    case WalkerKind::Directory:
      return walk_directory(input, consumer, layout);
  }
  return std::nullopt;
}
