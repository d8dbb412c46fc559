// A CD counts its sectors as time: frames, 75 a second, written mm:ss:ff (in cue sheets, and in
// BCD in each raw sector's header).
#pragma once

#include <cstdint>

inline constexpr std::int64_t FRAMES_PER_SECOND = 75;
inline constexpr std::int64_t FRAMES_PER_MINUTE = 60 * FRAMES_PER_SECOND;
// A sector's address counts from the start of the lead-in gap, two seconds before block 0.
inline constexpr std::int64_t LEAD_IN_FRAMES = 2 * FRAMES_PER_SECOND;
