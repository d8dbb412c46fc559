// Placeholder until the walkers land; removed with them. Until then a run goes from opening the
// archive straight to its completion.
#include "walkers/walkers.h"

WalkOutcome walk_sector_table(RunState&, const CatalogueRow&) { return {}; }
WalkOutcome walk_bundles(RunState&, const CatalogueRow&) { return {}; }
WalkOutcome walk_directory(RunState&) { return {}; }
