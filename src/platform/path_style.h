// How the platform spells paths.
#pragma once

enum class PathStyle {
  Windows,  // separators \ : and /; the file system ignores letter case
  Posix,    // separator /; the file system minds letter case
};

#ifdef _WIN32
inline constexpr PathStyle NATIVE_PATH_STYLE = PathStyle::Windows;
#else
inline constexpr PathStyle NATIVE_PATH_STYLE = PathStyle::Posix;
#endif
