// Synthetic pictures of the three kinds whose cost the benchmarks compare. Each is made from a
// seed alone, so every run measures the same pixels.
#pragma once

#include <cstdint>
#include <string_view>

#include "codec/encoder.h"

inline constexpr std::int32_t BENCH_WIDTH = 640;  // a BGCG picture
inline constexpr std::int32_t BENCH_HEIGHT = 240;

enum class PictureKind : std::uint8_t {
  Photo,  // smooth shading with ordered dithering: many short spans, short chains
  Flat,   // artwork of a few flat shapes: long spans, long chains
  Noise,  // every pixel differs from the one before it: every pixel is a span
};

[[nodiscard]] std::string_view picture_kind_name(PictureKind kind);

[[nodiscard]] Picture make_picture(PictureKind kind, std::int32_t width, std::int32_t height,
                                   std::uint32_t seed);
