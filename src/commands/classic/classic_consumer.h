// The classic run's use of a walk: it prints the countdown, decodes every picture into the run
// state's buffers and writes it as a bitmap beside the executable, and prints a line for each
// picture or unit it skips. It allocates nothing per picture.
#pragma once

#include <cstdint>
#include <optional>

#include "base/error.h"
#include "base/run_state.h"
#include "walkers/walk.h"

struct ClassicConversion {
  RunState* state;
  std::int32_t skipped = 0;  // pictures and units that gave no bitmap
  std::optional<Error> failure =
      {};  // the bitmap that could not be written, which stopped the walk
};

[[nodiscard]] WalkConsumer classic_consumer(ClassicConversion& conversion);
