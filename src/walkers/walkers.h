// The three ways in which pictures are found inside an archive.
#pragma once

#include <cstdint>

#include "base/catalogue.h"
#include "base/failure.h"
#include "base/run_state.h"

struct WalkOutcome {
  Outcome failure;           // set when the run must end at once
  std::int32_t skipped = 0;  // units that gave no picture; each was reported with one line
};

// BGCG, EVENTCG: each range of the sector table is one picture.
[[nodiscard]] WalkOutcome walk_sector_table(RunState& state, const CatalogueRow& row);

// CHARCG, PORT, TELOPCG: each range of the sector table is a bundle of pictures.
[[nodiscard]] WalkOutcome walk_bundles(RunState& state, const CatalogueRow& row);

// SSCG: the archive starts with its own directory.
[[nodiscard]] WalkOutcome walk_directory(RunState& state);
