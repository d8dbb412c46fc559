// The exit statuses of every form of the tool, the classic one and the commands alike; an
// interrupted run ends with 128 + the signal's number instead (platform/interrupt.h).
#pragma once

inline constexpr int EXIT_COMPLETE = 0;  // everything asked for was done
inline constexpr int EXIT_FAILED = 1;    // a picture was skipped, or anything failed
inline constexpr int EXIT_USAGE = 2;     // the command line can't be taken
