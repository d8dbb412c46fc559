// Pictures for the sample disc: gradients, shaded shapes, landscapes and lettering, each with
// its own 256-colour palette, drawn with integer arithmetic only so that a seed gives the same
// pixels everywhere.
#pragma once

#include <cstdint>
#include <string>

#include "codec/encoder.h"
#include "disc_kit/rng.h"

enum class Scene : std::uint8_t {
  Landscape,  // sky, sun, mountain ranges, a caption
  Abstract,   // overlapping shaded discs, rings, boxes and triangles
  Portrait,   // a figure on a soft background, with a name plate
  Banner,     // lines of large lettering on a dark band
  Tile,       // a thumbnail: gradient, one shape, a short label
};

// A picture of the given size; `label` is lettered onto it (digits, capitals, "-", ".").
[[nodiscard]] Picture paint(Scene scene, std::int32_t width, std::int32_t height,
                            const std::string& label, Rng& rng);
