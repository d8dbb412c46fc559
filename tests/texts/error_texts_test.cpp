// Every code has its words in the table of its kind, and its severity agrees with that table:
// a code put into the wrong group of ErrorCode (severity_of reads the groups by their order) or
// left out of its table shows here.
#include "texts/error_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "texts/disc_reasons.h"

namespace {

// Pins the wording and the severity of errors in two ways. The first two tests cast each number
// from 0 to LAST_CODE to an ErrorCode and check rules that hold for whole groups, so a new code is
// covered without a new case. The later tests build Error values by hand (code, subject, details)
// and compare the finished message character for character, final line feed included. The walk
// depends on the codes being numbered from 0 without gaps and on LAST_ERROR_CODE being the
// highest: a code above it would go unchecked.
constexpr int LAST_CODE = static_cast<int>(LAST_ERROR_CODE);

// The comparison inside the loop works both ways: a skipped code without a reason fails, and so
// does a reason given to a code of another severity.
TEST(ErrorTexts, TheSkippedCodesAreThoseWithASkipReason) {
  int skipped = 0;
  for (int c = 0; c <= LAST_CODE; ++c) {
    const auto code = static_cast<ErrorCode>(c);
    // An empty text is what stands for "no skip reason" here.
    const bool has_reason = std::string(skip_reason(code)).size() > 0;
    EXPECT_EQ(has_reason, severity_of(code) == Severity::Skipped) << "code " << c;
    if (has_reason) ++skipped;
  }
  // The loop alone would still pass if a code lost both its reason and its Skipped severity, since
  // the two would agree. The fixed total catches that: 4 + 5 = 9. A new skipped code needs this
  // number raised.
  EXPECT_EQ(skipped, 9) << "four refusals of the decoder, five skips of the walkers";
}

// The two predicates choose which checks a code gets; a code that is in neither group passes
// through the loop unchecked. One that was in both would fail, as it can't have two severities.
TEST(ErrorTexts, AnImageThatCantBeReadIsAnUnreadableInputAndOneThatCantBeWrittenStopsTheRun) {
  for (int c = 0; c <= LAST_CODE; ++c) {
    const auto code = static_cast<ErrorCode>(c);
    // One Error serves for every code: the details hold just a name, and the rest keep their
    // defaults.
    const Error error{code, "game.cue", {.name = "GAME.BIN"}};
    if (is_image_read_code(code)) {
      EXPECT_EQ(severity_of(code), Severity::Unreadable) << "code " << c;
      // rfind with position 0 can match only at the very start, so 0 means "begins with this".
      // What follows the colon differs from code to code and is left open here.
      EXPECT_EQ(error_text(error).rfind("pak2bmp: 'game.cue' is not a disc image this tool can "
                                        "read: ",
                                        0),
                0u)
          << "code " << c;
    }
    if (is_image_write_code(code)) {
      EXPECT_EQ(severity_of(code), Severity::Fatal) << "code " << c;
      // The same test of the beginning, with the opening words for writing.
      EXPECT_EQ(error_text(error).rfind("pak2bmp: cannot write the new image 'game.cue': ", 0), 0u)
          << "code " << c;
    }
    if (is_image_read_code(code) || is_image_write_code(code)) {
      // The checks of the beginning would pass even if nothing came after the colon, so the reason
      // itself is asked for separately.
      EXPECT_FALSE(disc_reason(error).empty()) << "code " << c;
    }
  }
}

// The subject is written in two ways: a file's path stands in quotes, a picture's name such as
// BGCG/BGCG002 stands bare.
TEST(ErrorTexts, PackFailuresNameTheirSubjectWithTheirValues) {
  EXPECT_EQ(
      error_text({ErrorCode::SizeChanged,
                  "BGCG/BGCG000.png",
                  {.width = 641, .height = 480, .original_width = 640, .original_height = 480}}),
      "pak2bmp: 'BGCG/BGCG000.png': 641 \xC3\x97 480 pixels, but the original is 640 \xC3\x97 "
      "480 (the game shows it at that size; --allow-resize takes it anyway)\n");
  // 65536 is the first count over the limit of 65,535. The value from the details is printed
  // plain, the limit with its digits grouped.
  EXPECT_EQ(error_text({ErrorCode::ArchiveTooLong, "BGCG/BGCG002", {.sectors = 65536}}),
            "pak2bmp: BGCG/BGCG002: the archive would need 65536 sectors, more than an archive can "
            "have (65,535)\n");
  EXPECT_EQ(severity_of(ErrorCode::NotVerified), Severity::Fatal);
  EXPECT_EQ(severity_of(ErrorCode::RecordNotRead), Severity::Unreadable);
}

// Each message is "cannot read", the quoted path and then the reader's reason.
TEST(ErrorTexts, APictureFileThatCantBeReadSaysWhyInTheReadersWords) {
  struct Case {
    Error error;
    const char* text;
  };
  // Details left out keep their defaults, and some cases rest on that: without .x and .y the pixel
  // is "0, 0", and without .reason the text falls back to "unreadable picture". A limit of 1 gives
  // the singular "colour". The escape byte in "ab\033C" must come out as the visible characters
  // \x1b, so that it never reaches a terminal raw. Designated initializers have to follow the
  // order in which the fields are declared.
  const std::vector<Case> cases = {
      {{ErrorCode::PictureNotPngOrBmp, "a.gif"},
       "pak2bmp: cannot read 'a.gif': not a PNG or BMP picture\n"},
      {{ErrorCode::PictureFileTooLarge, "a.png"}, "pak2bmp: cannot read 'a.png': too large\n"},
      {{ErrorCode::PictureCutShort, "a.bmp"},
       "pak2bmp: cannot read 'a.bmp': the file ends early (is it cut short?)\n"},
      {{ErrorCode::PictureRleBmp, "a.bmp"},
       "pak2bmp: cannot read 'a.bmp': a compressed (RLE) BMP; save it uncompressed\n"},
      {{ErrorCode::PicturePastPalette, "a.png", {.x = 3, .y = 7, .colours = 200, .limit = 16}},
       "pak2bmp: cannot read 'a.png': the pixel at 3, 7 is colour 200 of a palette of only 16 "
       "colours (is it damaged?)\n"},
      {{ErrorCode::PicturePastPalette, "a.png", {.colours = 1, .limit = 1}},
       "pak2bmp: cannot read 'a.png': the pixel at 0, 0 is colour 1 of a palette of only 1 "
       "colour (is it damaged?)\n"},
      {{ErrorCode::PictureUnknownChunk, "a.png", {.value = "ab\033C"}},
       "pak2bmp: cannot read 'a.png': it holds a part ('ab\\x1bC') that a picture must be "
       "understood by, and that no reader knows\n"},
      {{ErrorCode::PicturePixelsTooLong, "a.png"},
       "pak2bmp: cannot read 'a.png': its compressed pixels go on past the size its header "
       "gives\n"},
      {{ErrorCode::PictureUndecodable, "a.png", {.reason = "bad zlib header"}},
       "pak2bmp: cannot read 'a.png': bad zlib header\n"},
      {{ErrorCode::PictureUndecodable, "a.png"},
       "pak2bmp: cannot read 'a.png': unreadable picture\n"},
      {{ErrorCode::PictureNoPixels, "a.bmp", {.width = 640, .height = 0}},
       "pak2bmp: cannot read 'a.bmp': its header gives 640 × 0 pixels: the picture has none\n"},
      {{ErrorCode::PictureDecodedTooLarge, "a.bmp", {.width = 400, .height = 400}},
       "pak2bmp: cannot read 'a.bmp': too large: 400 x 400\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(severity_of(c.error.code), Severity::Unreadable) << c.text;
    EXPECT_EQ(error_text(c.error), c.text);
  }
  // A header over the limits is pack's own refusal of the picture, with the size it claims.
  const Error huge{ErrorCode::PictureHeaderTooLarge, "a.png", {.width = 5000, .height = 5000}};
  // picture_reason gives the bare reason, without the program's name, the path or a line feed.
  EXPECT_EQ(picture_reason(huge), "too large: 5000 x 5000");
  // Compared with the other code's message instead of a literal, so the two must stay the same
  // even when the wording changes. The details are passed on because the message needs the size.
  EXPECT_EQ(error_text(huge), error_text({ErrorCode::TooManyPixels, "a.png", huge.detail}));
}

// The reason in the details is put after the colon as it is. Unlike a picture that can't be read,
// both failures are Fatal.
TEST(ErrorTexts, AFileOrFolderThatCantBeWrittenStopsTheRunWithTheSystemsReason) {
  const Error write{ErrorCode::WriteFailed, "out/BGCG/BGCG000.png", {.reason = "No space left"}};
  const Error folder{ErrorCode::FolderNotMade, "out/BGCG", {.reason = "Permission denied"}};
  EXPECT_EQ(error_text(write), "pak2bmp: cannot write 'out/BGCG/BGCG000.png': No space left\n");
  EXPECT_EQ(error_text(folder), "pak2bmp: cannot make the folder 'out/BGCG': Permission denied\n");
  EXPECT_EQ(severity_of(write.code), Severity::Fatal);
  EXPECT_EQ(severity_of(folder.code), Severity::Fatal);
}

// What pack refuses to read or write: each code with its own words and the values it carries (a
// code that falls through to another's words shows here).
TEST(ErrorTexts, PackRefusalsNameWhatTheyRefuse) {
  struct Case {
    Error error;
    const char* text;
  };
  // The size limits are read from .limit and printed without grouping, so 67108864 here is the
  // case's own value. For a manifest's path, .path_fault picks the clause: GoesUp, Drive and Empty
  // each have their own, and the missing .value in the Empty case shows as ''. What .other holds
  // depends on the code: the enclosing folder in some cases, the manifest's path in others.
  const std::vector<Case> cases = {
      {{ErrorCode::FileReadFailed, "d/1ST.BIN"},
       "pak2bmp: cannot read 'd/1ST.BIN': the file could not be read there\n"},
      {{ErrorCode::ImageReadFailed, "BGCG.PAK"},
       "pak2bmp: cannot read 'BGCG.PAK': the disc image could not be read there\n"},
      {{ErrorCode::PictureIsFolder, "o/a.png"}, "pak2bmp: cannot read 'o/a.png': it is a folder\n"},
      {{ErrorCode::PictureLinkToNothing, "o/a.png"},
       "pak2bmp: cannot read 'o/a.png': it is a link to nothing\n"},
      {{ErrorCode::PictureNotRegular, "o/a.png"},
       "pak2bmp: cannot read 'o/a.png': it is not a regular file (a FIFO or a device)\n"},
      {{ErrorCode::PictureFileOverLimit, "o/a.png", {.bytes = 70000000, .limit = 67108864}},
       "pak2bmp: 'o/a.png' is 70000000 bytes, more than a picture file can be (67108864 "
       "bytes); nothing of it was read\n"},
      {{ErrorCode::IndexFileOverLimit, "d/1ST.BIN", {.bytes = 20000000, .limit = 16777216}},
       "pak2bmp: 'd/1ST.BIN' is 20000000 bytes, more than a 1ST.BIN can be (16777216 bytes); "
       "nothing of it was read\n"},
      {{ErrorCode::LinkLeadsOutside, "o/BGCG", {.name = "/etc", .other = "o"}},
       "pak2bmp: 'o/BGCG' leads through a link to '/etc', outside 'o'; only what lies inside it "
       "is read\n"},
      {{ErrorCode::ManifestFileOutside,
        "o/manifest.json",
        {.other = "o", .value = "../x.png", .path_fault = PathFault::GoesUp}},
       "pak2bmp: 'o/manifest.json' names the file '../x.png', which goes up out of its folder "
       "with '..'; only what lies inside 'o' is read\n"},
      {{ErrorCode::ManifestFolderOutside,
        "o/manifest.json",
        {.other = "o", .value = "C:BGCG", .path_fault = PathFault::Drive}},
       "pak2bmp: 'o/manifest.json' names the folder 'C:BGCG', which names a drive; only what lies "
       "inside 'o' is read\n"},
      {{ErrorCode::ManifestFolderOutside,
        "o/manifest.json",
        {.other = "o", .path_fault = PathFault::Empty}},
       "pak2bmp: 'o/manifest.json' names the folder '', which is empty; only what lies inside 'o' "
       "is read\n"},
      {{ErrorCode::HalfWidthExtract, "o"},
       "pak2bmp: 'o' was extracted in the half-width mode, whose pictures lost half their "
       "columns; extract it again without -x to pack it\n"},
      {{ErrorCode::OtherArchive, "d/BGCG.PAK", {.other = "o/manifest.json"}},
       "pak2bmp: 'd/BGCG.PAK' is not the archive that 'o/manifest.json' was made from\n"},
      {{ErrorCode::OtherDisc, "new.cue", {.name = "game.cue", .other = "o"}},
       "pak2bmp: 'new.cue' is not the disc these pictures were extracted from ('game.cue', "
       "recorded in the manifest): pack from that one; your edits are all in 'o'\n"},
      {{ErrorCode::ArchiveMissing, "d", {.name = "SSCG", .other = "o/manifest.json"}},
       "pak2bmp: 'd' holds no SSCG archive, which 'o/manifest.json' lists\n"},
      {{ErrorCode::OutputNotAFolder, "new"}, "pak2bmp: 'new' is a file, not a folder\n"},
      {{ErrorCode::OutputIsDisc, "d/."},
       "pak2bmp: the output folder 'd/.' is the disc folder itself; choose another with -o\n"},
      {{ErrorCode::NewImageIsDisc, "game.bin"},
       "pak2bmp: the new image 'game.bin' is the disc image itself; choose another with "
       "--image\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_text(c.error), c.text);
}

// Here the reason after the colon comes from the code alone, as the Error carries no details.
TEST(ErrorTexts, AFolderThatHoldsNoManifestOfExtractSaysWhy) {
  EXPECT_EQ(
      error_text({ErrorCode::ManifestNotOurs, "out/manifest.json"}),
      "pak2bmp: 'out/manifest.json' is not a manifest of extract: not a manifest of pak2bmp\n");
  EXPECT_EQ(severity_of(ErrorCode::ManifestNotOurs), Severity::Unreadable);
}

TEST(ErrorTexts, TheFilesOfTheFoldersOfEditsAreNamedWithWhatToDo) {
  // The name in the details is the nearest known picture, offered as a hint in parentheses.
  EXPECT_EQ(error_text({ErrorCode::UnknownPictureFile,
                        "out/TELOPCG/TELOP002 copy.png",
                        {.name = "TELOPCG/TELOP002"}}),
            "pak2bmp: 'out/TELOPCG/TELOP002 copy.png' is no picture's file (the nearest name is "
            "TELOPCG/TELOP002); rename it or move it away, or pack with --ignore-unknown\n");
  // Without a name the whole parenthesis is dropped, and the advice stays.
  EXPECT_EQ(error_text({ErrorCode::UnknownPictureFile, "out/X/a.bmp"}),
            "pak2bmp: 'out/X/a.bmp' is no picture's file; rename it or move it away, or pack with "
            "--ignore-unknown\n");
  // The subject is the picture, and .name and .other are the two files that disagree, printed in
  // that order.
  EXPECT_EQ(error_text({ErrorCode::EditsDiffer,
                        "TELOPCG/TELOP002",
                        {.name = "a/TELOPCG/TELOP002.png", .other = "b/TELOPCG/TELOP002.png"}}),
            "pak2bmp: TELOPCG/TELOP002 is edited differently in 'a/TELOPCG/TELOP002.png' and "
            "'b/TELOPCG/TELOP002.png'; keep one of them\n");
  // The roles differ from the case above: the subject is the manifest at fault, .name the archive
  // and .other the first folder's manifest, which the others are held against.
  EXPECT_EQ(error_text({ErrorCode::ManifestOtherDisc,
                        "b/manifest.json",
                        {.name = "BGCG", .other = "a/manifest.json"}}),
            "pak2bmp: 'b/manifest.json' lists a BGCG archive that 'a/manifest.json' doesn't; every "
            "folder of edits must be extracted from the disc of the first\n");
  EXPECT_EQ(severity_of(ErrorCode::ManifestOtherDisc), Severity::Unreadable);
}

}  // namespace
