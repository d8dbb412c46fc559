// The gallery's contents and the sizes it gives each picture. (tests/e2e/test_gallery.py opens
// a real one in a browser.)
#include "commands/extract/gallery.h"

#include <gtest/gtest.h>

namespace {

// Builds manifests by hand, passes them to gallery_html and searches the returned string for exact
// fragments of markup. The helper fills a ManifestPicture by position, so its values must keep the
// order of that struct's fields. Pictures that were not written are spelled out in the tests
// instead, with no file and a size of 0 x 0. Even a change of spacing or attribute order in the
// page fails the searches that must find something.
ManifestPicture written(std::string file, std::string stem, std::int32_t unit, std::int32_t width,
                        std::int32_t height) {
  return {file,   stem,      std::nullopt, unit,         std::nullopt, 0,           0, 0,
          width,  height,    "written",    std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

TEST(Gallery, ShowsEveryPictureAtTheSizeOfItsFile) {
  Manifest m;
  // Halving touches the width alone, so 640 x 240 is shown at 320 x 240.
  m.options.half_width = true;
  ManifestArchive a;
  a.folder = "SSCG";
  a.pictures.push_back(written("SSCG/x<y>.png", "x<y>", 0, 640, 240));
  a.pictures.push_back(written("SSCG/small.png", "small", 1, 320, 200));
  a.pictures.push_back({std::nullopt, "gone", std::nullopt, 2, std::nullopt, 0, 0, 0, 0, 0,
                        "skipped", "bad run length code", std::nullopt, std::nullopt,
                        std::nullopt});
  a.skipped_units.push_back({"SSCG directory", -1, "entries reach past the directory"});
  m.archives.push_back(a);
  const std::string page = gallery_html(m);

  // Halved: 640 wide becomes 320; 320 wide stays. Each picture links to its file.
  EXPECT_NE(page.find("<a href=\"SSCG/x%3Cy%3E.png\"><img src=\"SSCG/x%3Cy%3E.png\" width=\"320\" "
                      "height=\"240\" loading=\"lazy\""),
            std::string::npos);
  EXPECT_NE(page.find("src=\"SSCG/small.png\" width=\"320\" height=\"200\""), std::string::npos);
  // The raw stem must appear nowhere: links carry it percent-encoded, attributes as HTML entities.
  EXPECT_EQ(page.find("x<y>"), std::string::npos);
  EXPECT_NE(page.find("data-name=\"x&lt;y&gt;\""), std::string::npos);
  EXPECT_NE(page.find("skipped: bad run length code"), std::string::npos);
  EXPECT_NE(page.find("entries reach past the directory"), std::string::npos);
  // Nothing from elsewhere.
  EXPECT_EQ(page.find("http:"), std::string::npos);
  EXPECT_EQ(page.find("https:"), std::string::npos);
  EXPECT_EQ(page.find("<script src"), std::string::npos);
}

TEST(Gallery, ContentsLinkEachArchiveWithItsCountOfPictures) {
  Manifest m;
  for (const char* folder : {"BGCG", "TELOPCG~2"}) {
    ManifestArchive a;
    a.folder = folder;
    m.archives.push_back(a);
  }
  m.archives[0].pictures.push_back(written("BGCG/A.png", "A", 0, 8, 8));
  m.archives[0].pictures.push_back(written("BGCG/B.png", "B", 1, 8, 8));
  // Has an entry but no file, so the count for BGCG stays at 2.
  m.archives[0].pictures.push_back({std::nullopt, "C", std::nullopt, 2, std::nullopt, 0, 0, 0, 0,
                                    0, "empty", std::nullopt, std::nullopt, std::nullopt,
                                    std::nullopt});
  m.archives[1].pictures.push_back(written("TELOPCG~2/T.png", "T", 0, 8, 8));
  const std::string page = gallery_html(m);

  EXPECT_NE(page.find("<a href=\"#BGCG\">BGCG</a> 2 pictures"), std::string::npos);
  // In the id "~" becomes "_7E", its ASCII code in hex, while the visible text keeps it. The
  // closing "<" rules out "1 pictures".
  EXPECT_NE(page.find("<a href=\"#TELOPCG_7E2\">TELOPCG~2</a> 1 picture<"), std::string::npos);
  EXPECT_NE(page.find("<section id=\"BGCG\">"), std::string::npos);
  EXPECT_NE(page.find("<section id=\"TELOPCG_7E2\">"), std::string::npos);
  // The last archive's link stands before the first section, so the contents precede both
  // sections.
  EXPECT_LT(page.find("href=\"#TELOPCG_7E2\""), page.find("<section id=\"BGCG\">"));
}

}  // namespace
