// The check behind the colour-reduction fuzz target and the unit tests of the quantizer: what
// reduce_colours made of an edit keeps every untouched pixel's index and every kept entry's word,
// sizes the picture as the edit, and reports figures that the result itself gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pack/colour_reduction.h"

// Returns the fault found in `reduced` (made from `original` and `edited` with `options`), or
// an empty string.
[[nodiscard]] std::string check_reduction(const Picture& original, const EditedColours& edited,
                                          const ReduceOptions& options,
                                          const ReducedPicture& reduced);

// The fuzz input: the sizes of the original and of the edit, dithering or not, the original's
// palette and indices, then for each pixel of the edit whether it keeps the original's colour
// and, if not, its new colour. Reduced and checked.
[[nodiscard]] std::string check_reduction_input(const std::uint8_t* data, std::size_t size);
