// Where the running program lives.
#pragma once

#include <string>

// The full path of the running executable, whatever was typed to start it; empty if unknown.
// On POSIX it is the real file, links resolved. When the program was started through the dynamic
// loader (`/lib64/ld-linux-x86-64.so.2 ./pak2bmp`), the system names the loader, and then the
// path comes from `argv0`, the program's argv[0], resolved against the current folder. Windows
// always knows the module's own file and doesn't need `argv0`.
[[nodiscard]] std::string executable_path(const char* argv0 = nullptr);
