// Cue sheets as text: which track is the data track, in which file, where in it, and each way a
// sheet can be wrong.
#include "disc/cue_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/disc_reasons.h"

namespace {

// A sheet that must parse, with the data track expected from it. Both byte positions count from
// the start of the file named in the field file, not from the start of the disc.
struct ReadCase {
  const char* name;
  const char* text;
  const char* file;
  std::int32_t number;
  TrackMode mode;
  // Where the track's INDEX 01 lies; a gap stored before it under INDEX 00 is not part of the
  // data.
  std::int64_t first_byte;
  // Where the next track in the same file begins, or -1 when none follows there and the sheet
  // alone gives no end.
  std::int64_t end_byte;
};

// Times are minutes:seconds:frames with 75 frames to a second, so 00:10:00 is frame 750 and byte
// 750 * 2352 = 1,764,000. With audio first, 75 frames of 2,352 bytes and a gap of 150 frames of
// 2,048 bytes put the data at 176,400 + 307,200 = 483,600. A PREGAP moves nothing, because its
// frames are not stored in the file.
const ReadCase READ_CASES[] = {
    {"QuotedNameWithSpaces",
     "FILE \"My Game (Disc 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n"
     "    INDEX 01 00:00:00\n",
     "My Game (Disc 1).bin", 1, TrackMode::Mode1Raw, 0, -1},
    {"BareNameLowerCaseKeywordsCrLf",
     "file game.bin binary\r\n  track 1 mode2/2352\r\n    index 1 00:00:00\r\n", "game.bin", 1,
     TrackMode::Mode2Form1Raw, 0, -1},
    {"CookedTrackAndOtherCommands",
     "\xEF\xBB\xBFREM made by hand\nTITLE \"x\"\nFILE \"a.iso\" BINARY\n TRACK 01 MODE1/2048\n"
     "  FLAGS DCP\n  PREGAP 00:02:00\n  INDEX 01 00:00:00\n",
     "a.iso", 1, TrackMode::Mode1Cooked, 0, -1},
    // The data track ends where the audio track after it begins (its INDEX 00).
    {"AudioAfterTheDataTrackEndsIt",
     "FILE \"d.bin\" BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n"
     "  INDEX 00 00:10:00\n  INDEX 01 00:12:00\n",
     "d.bin", 1, TrackMode::Mode1Raw, 0, 750 * 2352},
    // An audio track before it, in the same file: 2,352 bytes a frame up to the data track's
    // gap, then the data track's own size.
    {"AudioBeforeTheDataTrackInOneFile",
     "FILE \"d.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 MODE1/2048\n"
     "  INDEX 00 00:01:00\n  INDEX 01 00:03:00\n",
     "d.bin", 2, TrackMode::Mode1Cooked, 75 * 2352 + 150 * 2048, -1},
    // An audio track in a file of its own: the data track's file starts with it.
    {"AudioInAFileOfItsOwn",
     "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\nFILE d.bin BINARY\n"
     " TRACK 02 MODE2/2352\n  INDEX 01 00:00:00\nFILE \"b.wav\" WAVE\n TRACK 03 AUDIO\n"
     "  INDEX 01 00:00:00\n",
     "d.bin", 2, TrackMode::Mode2Form1Raw, 0, -1},
};

class CueRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CueRead, FindsTheDataTrack) {
  const ReadCase& c = GetParam();
  CueDataTrack track;
  std::string error;
  // Stops here on a refusal, since the fields compared below would then only repeat the failure;
  // the parser's reason is printed instead.
  ASSERT_TRUE(parse_cue_sheet(c.text, track, error)) << error;
  EXPECT_EQ(track.file_name, c.file);
  EXPECT_EQ(track.number, c.number);
  EXPECT_EQ(track.mode, c.mode);
  EXPECT_EQ(track.first_byte, c.first_byte);
  EXPECT_EQ(track.end_byte, c.end_byte);
  const std::string_view text(c.text);
  // The quick check on raw bytes has to accept whatever the parser accepts, including a leading
  // byte order mark and lower-case keywords.
  EXPECT_TRUE(
      looks_like_cue_sheet({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
}

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Sheets, CueRead, ::testing::ValuesIn(READ_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefuseCase {
  const char* name;
  const char* text;
  const char* error;
};

// Syntax errors give the line, counted from 1, while errors of meaning give the track. In
// IndexesBackwards the audio starts at frame 675 and the data track at frame 75 of the same file.
// BadTime fails because seconds end at 59. An empty sheet gets the same answer as one with audio
// alone.
const RefuseCase REFUSE_CASES[] = {
    {"OnlyAudio", "FILE \"a.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n",
     "the cue sheet names no data track"},
    {"UnreadableMode", "FILE \"a.bin\" BINARY\n TRACK 01 MODE2/2336\n  INDEX 01 00:00:00\n",
     "track 1 of the cue sheet is MODE2/2336, which this tool can't read"},
    {"UnknownMode",
     "FILE \"a.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
     " TRACK 02 MODE9/1\n  INDEX 01 00:04:00\n",
     "track 2 of the cue sheet is MODE9/1, which this tool can't read"},
    {"NoIndex01", "FILE \"a.bin\" BINARY\n TRACK 01 MODE1/2352\n  INDEX 00 00:00:00\n",
     "track 1 of the cue sheet has no INDEX 01 or its indexes go backwards"},
    {"IndexesBackwards",
     "FILE \"a.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:09:00\n TRACK 02 MODE1/2352\n"
     "  INDEX 01 00:01:00\n",
     "track 2 of the cue sheet has no INDEX 01 or its indexes go backwards"},
    {"UnclosedQuote", "FILE \"a.bin BINARY\n TRACK 01 MODE1/2352\n",
     "line 1 of the cue sheet is damaged"},
    {"TrackBeforeFile", "TRACK 01 MODE1/2352\n", "line 1 of the cue sheet is damaged"},
    {"BadTime", "FILE a.bin BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:61:00\n",
     "line 3 of the cue sheet is damaged"},
    {"BadTrackNumber", "FILE a.bin BINARY\n TRACK 1x MODE1/2352\n",
     "line 2 of the cue sheet is damaged"},
    {"EmptyTrackNumber", "FILE a.bin BINARY\n TRACK \"\" MODE1/2352\n",
     "line 2 of the cue sheet is damaged"},
    {"DataTrackInWave", "FILE \"a.wav\" WAVE\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n",
     "the cue sheet's data track is in 'a.wav' of type WAVE, not BINARY"},
    {"Empty", "", "the cue sheet names no data track"},
};

class CueRefuse : public ::testing::TestWithParam<RefuseCase> {};

TEST_P(CueRefuse, SaysWhy) {
  const RefuseCase& c = GetParam();
  CueDataTrack track;
  std::string error;
  EXPECT_FALSE(parse_cue_sheet(c.text, track, error));
  // The whole message is compared, so any change of wording in the parser has to be made in the
  // table too.
  EXPECT_EQ(error, c.error);
}

INSTANTIATE_TEST_SUITE_P(Sheets, CueRefuse, ::testing::ValuesIn(REFUSE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LooksLikeCueSheet, TextWithAFileCommandOnly) {
  // The span takes its length from the view, so NUL bytes inside the text are passed on as well.
  const auto bytes = [](std::string_view text) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                         text.size());
  };
  // The FILE command may stand on a later line, be indented with a tab and be in lower case.
  EXPECT_TRUE(looks_like_cue_sheet(bytes("REM x\n\tfile \"a b.bin\" binary\n")));
  EXPECT_FALSE(looks_like_cue_sheet(bytes("FILENAME a.bin BINARY")));  // not the command
  EXPECT_FALSE(looks_like_cue_sheet(bytes("hello\nworld\n")));
  using namespace std::string_view_literals;
  // The sv suffix keeps the three NUL bytes. Passed as a plain literal, the text would end at the
  // first of them and look like a proper sheet.
  EXPECT_FALSE(looks_like_cue_sheet(bytes("FILE a.bin BINARY\n\0\0\0"sv)));  // binary bytes
}

}  // namespace
