// The pieces of the HTML pages: escaping, ids and data: URIs. (The pages themselves are opened
// in a real browser by tests/e2e/test_gallery.py and test_report_page.py.)
#include "output/html.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Html, EscapesTextForHtmlAndPathsForUrls) {
  EXPECT_EQ(escape_html("<a href=\"x\">Tom & Jerry's</a>"),
            "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;");
  EXPECT_EQ(escape_url_path("SSCG/a b#c?d%e.png"), "SSCG/a%20b%23c%3Fd%25e.png");
  EXPECT_EQ(escape_url_path("SSCG/\xE8\xA1\xA8~2.png"), "SSCG/%E8%A1%A8~2.png");
}

TEST(Html, IdsKeepLettersAndDigitsAndNeverMeet) {
  EXPECT_EQ(html_id("BGCG"), "BGCG");
  EXPECT_EQ(html_id("TELOPCG~2"), "TELOPCG_7E2");
  EXPECT_EQ(html_id("a b\"<>#"), "a_20b_22_3C_3E_23");
  // "_" itself is escaped, so a name that looks like an escape gets another id.
  EXPECT_EQ(html_id("_7E"), "_5F7E");
  EXPECT_NE(html_id("~"), html_id("_7E"));
}

TEST(Html, DataUrisAreBase64OfEveryLengthModThree) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string uri;
  };
  const std::vector<Case> cases = {
      {{}, "data:image/png;base64,"},
      {{'M'}, "data:image/png;base64,TQ=="},
      {{'M', 'a'}, "data:image/png;base64,TWE="},
      {{'M', 'a', 'n'}, "data:image/png;base64,TWFu"},
      {{0xFF, 0xFE, 0xFD, 0x00}, "data:image/png;base64,//79AA=="},
  };
  for (const Case& c : cases) EXPECT_EQ(data_uri("image/png", c.bytes), c.uri);
}

TEST(Html, PagesLoadNothingFromElsewhere) {
  const std::string beside = html_page_start("A <b> & c", "p { }\n", PageSources::FilesBeside);
  EXPECT_NE(beside.find("<title>A &lt;b&gt; &amp; c</title>"), std::string::npos);
  EXPECT_NE(beside.find("p { }\n</style>"), std::string::npos);
  EXPECT_NE(beside.find("default-src 'none'"), std::string::npos);
  const std::string embedded = html_page_start("x", "", PageSources::Embedded);
  EXPECT_NE(embedded.find("img-src data:;"), std::string::npos);
  EXPECT_EQ(embedded.find("script-src"), std::string::npos);
  EXPECT_EQ(embedded.find("file:"), std::string::npos);
}

}  // namespace
