// --patch FILE: the patch from DISC's data file to NEW_IMAGE's, written under a temporary name
// beside FILE once NEW_IMAGE is staged, and committed in one set with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "commands/pack/pack_inputs.h"
#include "commands/pack/pack_request.h"
#include "commands/pack/patch_writer.h"
#include "disc/image_writer.h"
#include "platform/file_set.h"

struct StagedPatch {
  OutputFile file;
  bool staged = false;
  PatchFacts facts;
};

// Fails with PatchTaken before anything is written when FILE names NEW_IMAGE, its cue sheet,
// the report page or DISC.
[[nodiscard]] Result<void> check_patch_target(const PackRequest& request, const DiscWork& disc,
                                             const std::string& new_cue_path);

// Writes the patch of the staged image, whose files were rewritten from the rebuilt archives of
// `disc` and `new_first_bin` where `changes` says, over the source whose sums were started
// (start_source_sums). Fails with PatchNotWritten.
[[nodiscard]] Result<void> stage_patch(const PackRequest& request, const DiscWork& disc,
                                       const std::vector<std::uint8_t>& new_first_bin,
                                       const ImageChanges& changes, StagedImage& image,
                                       SourceSums& sums, StagedPatch& patch);

// Adds the staged patch, if any, to a set to commit; `patch` must outlive it.
void add_patch_to_set(StagedPatch& patch, const PackRequest& request, std::vector<SetFile>& set);

// The report's line on the patch.
[[nodiscard]] std::string patch_report(const PackRequest& request, const DiscWork& disc,
                                       const StagedPatch& patch);

// Removes the patch when it was not committed.
void discard_patch(StagedPatch& patch);
