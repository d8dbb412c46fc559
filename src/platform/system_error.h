// The reason the system gave for the last call that failed on this thread, in words for a
// message ("permission denied", "no space left on device"), starting in lower case. Ask right
// after the failed call: a later call may replace it.
#pragma once

#include <string>

[[nodiscard]] std::string last_system_error();
