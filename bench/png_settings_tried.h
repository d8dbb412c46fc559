// The PNG writer settings that the benchmarks measure: every level from fastest to smallest
// worth a look, unfiltered, and three of them with the adaptive row filter. Level 9 with the
// adaptive filter is left out: on the photograph-like picture it takes ten times as long as
// any other for a few percent.
#pragma once

#include "output/png.h"

inline constexpr PngSettings PNG_SETTINGS_TRIED[] = {
    {1, PngFilter::None},     {2, PngFilter::None},     {3, PngFilter::None},
    {4, PngFilter::None},     {6, PngFilter::None},     {9, PngFilter::None},
    {1, PngFilter::Adaptive}, {3, PngFilter::Adaptive}, {6, PngFilter::Adaptive}};
