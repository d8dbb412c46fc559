// Names that are never given twice in a folder, with letter case ignored, and the categories of
// --only.
#include "manifest/name_book.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sources/sources.h"

namespace {

TEST(TakeName, GivesLaterPicturesOfATakenNameTheNextSuffix) {
  struct Case {
    std::vector<std::string> wanted;
    std::vector<std::string> given;
  };
  const Case cases[] = {
      // Different names stay as they are.
      {{"BGCG000", "BGCG001"}, {"BGCG000", "BGCG001"}},
      // The second and third of one name, whatever their letter case.
      {{"Title", "title", "TITLE"}, {"Title", "title~2", "TITLE~3"}},
      // A name that already looks like a renamed one is taken as well, so the rename skips it.
      {{"A~2", "A", "a"}, {"A~2", "A", "a~3"}},
      // A renamed picture's name can't be given again to a later picture spelled that way.
      {{"B", "b", "B~2"}, {"B", "b~2", "B~2~2"}},
      // Letter case outside ASCII is not folded: these are different names.
      {{"\xC3\x84", "\xC3\xA4"}, {"\xC3\x84", "\xC3\xA4"}},
      // The empty stem (an SSCG entry whose name field starts with ".") is a name like others.
      {{"", ""}, {"", "~2"}},
  };
  for (const Case& c : cases) {
    NameBook book;
    std::vector<std::string> given;
    for (const std::string& w : c.wanted) given.push_back(take_name(book, w));
    EXPECT_EQ(given, c.given) << c.wanted.front();
  }
}

TEST(ParseCategories, TakesNamesInAnyCaseAndRefusesOthers) {
  CategorySet set{};
  std::string bad;
  ASSERT_TRUE(parse_categories("bgcg, SSCG,EventCG", set, bad));
  EXPECT_EQ(category_names(set), (std::vector<std::string>{"BGCG", "EVENTCG", "SSCG"}));

  ASSERT_TRUE(parse_categories("port", set, bad));
  EXPECT_EQ(category_names(set), std::vector<std::string>{"PORT"});

  for (const char* list : {"bgcg,event", "", "bgcg,", "BGCG.PAK"}) {
    EXPECT_FALSE(parse_categories(list, set, bad)) << list;
  }
  EXPECT_FALSE(parse_categories("bgcg,telop", set, bad));
  EXPECT_EQ(bad, "telop");
  // Every category is the same as none named: the manifest lists none.
  EXPECT_TRUE(category_names(ALL_CATEGORIES).empty());
}

}  // namespace
