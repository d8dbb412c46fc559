// The gallery's escaping and the sizes it gives each picture. (tests/e2e/test_gallery.py opens
// a real one in a browser.)
#include "commands/extract/gallery.h"

#include <gtest/gtest.h>

namespace {

TEST(Gallery, EscapesNamesForHtmlAndPathsForUrls) {
  // The ampersand of an entity must not be escaped again: "<" gives "&lt;", never "&amp;lt;".
  EXPECT_EQ(escape_html("<a href=\"x\">Tom & Jerry's</a>"),
            "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;");
  // The slash stays a separator, while "#", "?" and "%" would change the meaning of the URL if
  // left bare. Non-ASCII characters are escaped byte by byte.
  EXPECT_EQ(escape_url_path("SSCG/a b#c?d%e.png"), "SSCG/a%20b%23c%3Fd%25e.png");
  EXPECT_EQ(escape_url_path("SSCG/\xE8\xA1\xA8~2.png"), "SSCG/%E8%A1%A8~2.png");
}

TEST(Gallery, ShowsEveryPictureAtTheSizeOfItsFile) {
  Manifest m;
  // Halving applies to pictures 640 wide and changes the width alone: 640 x 240 is shown as 320 x
  // 240.
  m.options.half_width = true;
  ManifestArchive a;
  a.folder = "SSCG";
  a.pictures.push_back({"SSCG/x<y>.png", "x<y>", std::nullopt, 0, std::nullopt, 0, 0, 0, 640, 240,
                        "written", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  a.pictures.push_back({"SSCG/small.png", "small", std::nullopt, 1, std::nullopt, 0, 0, 0, 320, 200,
                        "written", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  // A skipped picture has no file and no size, yet its name and reason still have to reach the
  // page.
  a.pictures.push_back({std::nullopt, "gone", std::nullopt, 2, std::nullopt, 0, 0, 0, 0, 0,
                        "skipped", "bad run length code", std::nullopt, std::nullopt,
                        std::nullopt});
  a.skipped_units.push_back({"SSCG directory", -1, "entries reach past the directory"});
  m.archives.push_back(a);
  const std::string page = gallery_html(m);

  // Halved: 640 wide becomes 320; 320 wide stays.
  EXPECT_NE(page.find("src=\"SSCG/x%3Cy%3E.png\" width=\"320\" height=\"240\" loading=\"lazy\""),
            std::string::npos);
  EXPECT_NE(page.find("src=\"SSCG/small.png\" width=\"320\" height=\"200\""), std::string::npos);
  // The name occurs in percent form inside src and in entity form as text, so its raw form may
  // occur nowhere.
  EXPECT_EQ(page.find("x<y>"), std::string::npos);
  EXPECT_NE(page.find("x&lt;y&gt;"), std::string::npos);
  EXPECT_NE(page.find("skipped: bad run length code"), std::string::npos);
  EXPECT_NE(page.find("entries reach past the directory"), std::string::npos);
  // Nothing that runs, nothing from elsewhere.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // This bars the bare substring, so even a namespace address in an inline SVG would fail here.
  EXPECT_EQ(page.find("http"), std::string::npos);
}

}  // namespace
