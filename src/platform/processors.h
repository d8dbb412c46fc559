// How many processors a run may keep busy.
#pragma once

// The system's count of processors (at least 1). The environment variable
// PAK2BMP_PROCESSORS, when it holds a number from 1 up, stands in for it: the tests set it to 1
// to compare a run on one thread with one on many.
[[nodiscard]] int processor_count();
