// Pack's messages quote the limits that refuse a picture; the figures come from the constants
// that set the limits, and read as the messages have always read them, digits in groups.
#include "texts/command_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LimitCase {
  std::string text;
  std::string expected;
};

TEST(PackLimitTexts, QuoteEachLimitWithItsDigitsGrouped) {
  const LimitCase cases[] = {
      {pack_too_many_pixels("a.png", 500, 312),
       "pak2bmp: 'a.png': 500 \xC3\x97 312 pixels; a picture has fewer than 155,648 pixels and at "
       "most 65,535 a side\n"},
      {pack_record_too_long("BGCG/BGCG000", 500000),
       "pak2bmp: BGCG/BGCG000: its record of 500000 bytes is longer than a sector range can be "
       "(491,520 bytes)\n"},
      {pack_bundle_too_long("CHARCG/CHAR000", 500000),
       "pak2bmp: CHARCG/CHAR000: its bundle would be 500000 bytes long, more than a bundle can be "
       "(491,520 bytes)\n"},
      {pack_item_too_long("TELOPCG/TELOP000", 120000),
       "pak2bmp: TELOPCG/TELOP000: its record of 120000 bytes is longer than a bundle item can be "
       "(114,688 bytes)\n"},
      {pack_archive_too_long("BGCG/BGCG000", 65536),
       "pak2bmp: BGCG/BGCG000: the archive would need 65536 sectors, more than an archive can "
       "have (65,535)\n"},
  };
  for (const LimitCase& c : cases) EXPECT_EQ(c.text, c.expected);
}

}  // namespace
