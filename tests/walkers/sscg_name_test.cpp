// The output names of SSCG directory entries: where a name ends, which bytes are kept, and that
// no name can leave the output directory.
#include "walkers/sscg_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
  const char* label;
  std::string field;  // up to 16 bytes; the rest of the field is zero
  std::string want;
};

std::string name_of(const std::string& stored) {
  std::uint8_t field[NAME_FIELD_SIZE + 4] = {};
  for (std::size_t i = 0; i < stored.size() && i < NAME_FIELD_SIZE; ++i) {
    field[i] = static_cast<std::uint8_t>(stored[i]);
  }
  // Bytes behind the field that a search beyond it would find.
  field[NAME_FIELD_SIZE] = 'X';
  field[NAME_FIELD_SIZE + 1] = 'Y';
  return sscg_output_name(field);
}

class SscgNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SscgNameTest, GivesTheExpectedName) {
  EXPECT_EQ(name_of(GetParam().field), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SscgNameTest,
    ::testing::Values(
        NameCase{"plain", "Title.PIC", "Title"}, NameCase{"case kept", "lower.pic", "lower"},
        NameCase{"first dot ends it", "A.B.C", "A"}, NameCase{"leading dot", ".PIC", ""},
        NameCase{"zero byte ends it", std::string("AB\0CD.X", 7), "AB"},
        NameCase{"no dot: the whole field and no more", "SIXTEENBYTENAME!", "SIXTEENBYTENAME!"},
        NameCase{"separators", "a/b\\c:d.PIC", "a_b_c_d"},
        NameCase{"reserved by Windows", "<>\"|?*.X", "______"},
        NameCase{"control bytes", "t\x01\x1F\x7F.X", "t__\x7F"},
        NameCase{"trail byte 0x5C kept", "\x95\x5C\x8E\x86.PIC", "\x95\x5C\x8E\x86"},
        NameCase{"trail byte 0x7C kept", "\x83\x7C.X", "\x83\x7C"},
        NameCase{"half-width katakana", "\xB1\xB2.X", "\xB1\xB2"},
        NameCase{"lead byte without trail", "AB\x95/C.X", "AB__C"},
        NameCase{"lead byte without trail before dot", "AB\x95.X", "AB_"},
        NameCase{"lead byte last in the field", "ABCDEFGHIJKLMNO\x95", "ABCDEFGHIJKLMNO_"},
        // Device names, whatever the extension and the letter case, on every system alike.
        NameCase{"device CON", "CON", "_CON"},
        NameCase{"device nul with extension", "nul.pic", "_nul"},
        NameCase{"device Aux", "Aux.X", "_Aux"}, NameCase{"device PRN", "PRN.", "_PRN"},
        NameCase{"device COM1", "COM1.PIC", "_COM1"}, NameCase{"device com9", "com9", "_com9"},
        NameCase{"device LPT5", "lPt5.PIC", "_lPt5"},
        NameCase{"device with trailing spaces", "CON  .PIC", "_CON _"},
        NameCase{"device with trailing dots", "NUL...", "_NUL"},
        NameCase{"not a device COM0", "COM0", "COM0"},
        NameCase{"not a device LPT10", "LPT10", "LPT10"},
        NameCase{"not a device CONX", "CONX.PIC", "CONX"},
        NameCase{"not a device ACON", "ACON", "ACON"}, NameCase{"not a device NU", "NU", "NU"},
        // A space at the end, which Windows drops.
        NameCase{"trailing space", "ss01 .PIC", "ss01_"}, NameCase{"only a space", " ", "_"},
        NameCase{"Japanese then a space", "\x95\x5C .PIC", "\x95\x5C_"}),
    [](const auto& info) {
      std::string name = info.param.label;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST(SscgName, NoNameHoldsASeparatorOrControlByte) {
  // Every byte value in every position, each followed by a few others: outside double-byte
  // characters no forbidden byte survives.
  for (int first = 0; first < 256; ++first) {
    for (int second : {0x00, 0x2E, 0x2F, 0x3A, 0x40, 0x5C, 0x7C, 0x80, 0xFC, 0xFD}) {
      const std::string stored = {static_cast<char>(first), static_cast<char>(second), 'Z'};
      const std::string name = name_of(stored);
      for (std::size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(name[i]);
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        if (lead && i + 1 < name.size()) {
          ++i;  // a trail byte is part of its character
          continue;
        }
        EXPECT_FALSE(b < 0x20 || b == '/' || b == '\\' || b == ':' || b == '.')
            << "byte " << int(b) << " in the name of " << first << "," << second;
      }
    }
  }
}

}  // namespace
