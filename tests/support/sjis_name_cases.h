// File names stored as Shift-JIS and the UTF-8 names they must give, the same on every system.
#pragma once

#include <gtest/gtest.h>

struct SjisNameCase {
  const char* sjis;
  const char* utf8;
};

inline const auto SJIS_NAME_CASES = testing::Values(
    SjisNameCase{"ss01a", "ss01a"},
    SjisNameCase{"\x83\x66\x81\x5B\x83\x5E", "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF"},
    SjisNameCase{"\xB1\xB2", "\xEF\xBD\xB1\xEF\xBD\xB2"},  // half-width ｱｲ
    SjisNameCase{"a\x83", "a_"},                           // cut-off double-byte
    SjisNameCase{"a\xA0z", "a_z"},                         // no character at all
    SjisNameCase{"..\\x", "..\\x"}, SjisNameCase{"../x", ".._x"}, SjisNameCase{"", ""},
    // 表示_a: the trail byte of 表 is a backslash (0x95 0x5C), but it is part of its character.
    SjisNameCase{"\x95\x5C\x8E\xA6_a", "\xE8\xA1\xA8\xE7\xA4\xBA_a"},
    // ／ and ＼ (81 5E, 81 5F) stay full-width: they never become separators.
    SjisNameCase{"a\x81\x5E\x81\x5F"
                 "b",
                 "a\xEF\xBC\x8F\xEF\xBC\xBC"
                 "b"},
    // A pair in no table (85 40): its lead byte is lost, its trail byte "@" is a character.
    SjisNameCase{"\x85\x40x", "_@x"}, SjisNameCase{"\x80\xFD\xFE\xFF", "____"});
