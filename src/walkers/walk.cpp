/*
 * Sends a walk to the walker that the catalogue row names and hands its step back unchanged.
 */
#include "walkers/walk.h"

WalkStep walk_archive(const WalkInput& input, const WalkConsumer& consumer, ArchiveLayout* layout) {
  // Set before the walker runs, so the layout names its walker even when the consumer stops the
  // walk early.
  if (layout != nullptr) layout->walker = input.row.walker;
  switch (input.row.walker) {
    case WalkerKind::SectorTable:
      return walk_sector_table(input, consumer, layout);
    case WalkerKind::Bundle:
      return walk_bundles(input, consumer, layout);
    case WalkerKind::Directory:
      return walk_directory(input, consumer, layout);
  }
  return WalkStep::Continue;
}

const std::string_view SSCG_DIRECTORY_LABEL = "SSCG directory";

std::string bundle_label(std::string_view base_name, std::int32_t position) {
  return std::string(base_name) + " bundle " + std::to_string(position);
}
