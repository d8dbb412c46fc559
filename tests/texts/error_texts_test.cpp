// Every code has its words in the table of its kind, and its severity agrees with that table:
// a code put into the wrong group of ErrorCode (severity_of reads the groups by their order) or
// left out of its table shows here.
#include "texts/error_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "texts/disc_reasons.h"

namespace {

// Walks the error codes from 0 to the last and checks that their texts and severities agree, then
// compares some whole messages word for word. The loops learn the kind of a code from the
// predicates under test's own library, so a new code is taken in without a change to them, as long
// as the values run without gaps and LAST_ERROR_CODE stays the last.
constexpr int LAST_CODE = static_cast<int>(LAST_ERROR_CODE);

TEST(ErrorTexts, TheSkippedCodesAreThoseWithASkipReason) {
  int skipped = 0;
  for (int c = 0; c <= LAST_CODE; ++c) {
    const auto code = static_cast<ErrorCode>(c);
    const bool has_reason = std::string(skip_reason(code)).size() > 0;
    // Compared both ways: a skipped code without a reason fails, and so does a reason for a code
    // that isn't skipped.
    EXPECT_EQ(has_reason, severity_of(code) == Severity::Skipped) << "code " << c;
    if (has_reason) ++skipped;
  }
  // The comparison above would still hold if a code lost both its reason and its Skipped severity;
  // the count would not.
  EXPECT_EQ(skipped, 9) << "four refusals of the decoder, five skips of the walkers";
}

TEST(ErrorTexts, AnImageThatCantBeReadIsAnUnreadableInputAndOneThatCantBeWrittenStopsTheRun) {
  for (int c = 0; c <= LAST_CODE; ++c) {
    const auto code = static_cast<ErrorCode>(c);
    const Error error{code, "game.cue", {.name = "GAME.BIN"}};
    if (is_image_read_code(code)) {
      EXPECT_EQ(severity_of(code), Severity::Unreadable) << "code " << c;
      // rfind from position 0 can match just at the start, so 0 means the text begins with these
      // words.
      EXPECT_EQ(error_text(error).rfind("pak2bmp: 'game.cue' is not a disc image this tool can "
                                        "read: ",
                                        0),
                0u)
          << "code " << c;
    }
    if (is_image_write_code(code)) {
      EXPECT_EQ(severity_of(code), Severity::Fatal) << "code " << c;
      EXPECT_EQ(error_text(error).rfind("pak2bmp: cannot write the new image 'game.cue': ", 0), 0u)
          << "code " << c;
    }
    if (is_image_read_code(code) || is_image_write_code(code)) {
      // The prefix checks above would pass with nothing after the colon, so the reason itself must
      // not be empty.
      EXPECT_FALSE(disc_reason(error).empty()) << "code " << c;
    }
  }
}

TEST(ErrorTexts, PackFailuresNameTheirSubjectWithTheirValues) {
  EXPECT_EQ(
      error_text({ErrorCode::SizeChanged,
                  "BGCG/BGCG000.png",
                  {.width = 641, .height = 480, .original_width = 640, .original_height = 480}}),
      "pak2bmp: 'BGCG/BGCG000.png': 641 \xC3\x97 480 pixels, but the original is 640 \xC3\x97 "
      "480 (the game shows it at that size; --allow-resize takes it anyway)\n");
  // 65536 is one over the limit; the value is printed plain, the limit with its digits grouped.
  EXPECT_EQ(error_text({ErrorCode::ArchiveTooLong, "BGCG/BGCG002", {.sectors = 65536}}),
            "pak2bmp: BGCG/BGCG002: the archive would need 65536 sectors, more than an archive can "
            "have (65,535)\n");
  EXPECT_EQ(severity_of(ErrorCode::NotVerified), Severity::Fatal);
  EXPECT_EQ(severity_of(ErrorCode::RecordNotRead), Severity::Unreadable);
}

TEST(ErrorTexts, AFolderThatHoldsNoManifestOfExtractSaysWhy) {
  EXPECT_EQ(
      error_text({ErrorCode::NotAManifest,
                  "out/manifest.json",
                  {.reason = "not a manifest of "
                             "pak2bmp"}}),
      "pak2bmp: 'out/manifest.json' is not a manifest of extract: not a manifest of pak2bmp\n");
  EXPECT_EQ(severity_of(ErrorCode::NotAManifest), Severity::Unreadable);
}

}  // namespace
