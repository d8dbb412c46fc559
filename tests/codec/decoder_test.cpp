#include "codec/decoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "codec/span_chain_format.h"
#include "codec_fixture.h"

namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A 4 x 3 picture of five spans, two of them reached by the chain of the first.
std::vector<std::uint8_t> worked_example() {
  std::vector<std::uint8_t> record = {0x00, 0x04, 0x00, 0x03, 0x00, 0x00,
                                      0x02, 0x10, 0x00, 0x00, 0x02, 0x14};
  for (int k = 0; k < 256; ++k) {  // palette
    record.push_back(static_cast<std::uint8_t>(k));
    record.push_back(static_cast<std::uint8_t>(255 - k));
  }
  for (std::uint8_t byte : {0x01, 0x51, 0x00, 0x00}) record.push_back(byte);  // mask, 524
  for (std::uint8_t byte : {0xBA, 0x00, 0x00, 0x00}) record.push_back(byte);  // chain, 528
  for (std::uint8_t byte : {0x10, 0x20, 0x30}) record.push_back(byte);        // colour, 532
  return record;
}

const std::vector<std::uint8_t> WORKED_EXAMPLE_PIXELS = {
    0x10, 0x10, 0x20, 0x20,  //
    0x20, 0x10, 0x30, 0x30,  //
    0x30, 0x10, 0x10, 0x10,
};

TEST(DecodeImage, WorkedExample) {
  const std::vector<std::uint8_t> record = worked_example();
  RunBuffers buffers;
  ASSERT_EQ(buffers.decode(record), std::nullopt);

  EXPECT_EQ(buffers.state.width, 4);
  EXPECT_EQ(buffers.state.height, 3);
  EXPECT_TRUE(std::equal(record.begin() + 12, record.begin() + 524, buffers.state.palette));
  EXPECT_EQ(buffers.picture(), WORKED_EXAMPLE_PIXELS);
  EXPECT_THAT(buffers.markers(14), ElementsAre(0xC0, 0x00, 0xC0, 0x00, 0x00, 0x7F, 0xC0, 0x00, 0x00,
                                               0x7F, 0x00, 0x00, 0xFF, CANARY));
  EXPECT_EQ(buffers.pixels[12], CANARY);
}

// The same record with the chain and colour streams moved elsewhere, the bytes around them
// and the unread header bytes full of noise.
struct Layout {
  std::size_t chain_offset;
  std::size_t colour_offset;
};

class WorkedExampleLayout : public ::testing::TestWithParam<Layout> {};

TEST_P(WorkedExampleLayout, DecodesTheSamePicture) {
  const std::vector<std::uint8_t> original = worked_example();
  const Layout layout = GetParam();
  std::vector<std::uint8_t> record(original.begin(), original.begin() + 526);  // 16 mask bits
  record.resize(std::max(layout.chain_offset + 2, layout.colour_offset + 3), 0xA5);
  record[4] = 0x5A;
  record[8] = 0xFF;
  write_be24(record.data() + 5, static_cast<std::uint32_t>(layout.chain_offset));
  write_be24(record.data() + 9, static_cast<std::uint32_t>(layout.colour_offset));
  std::copy(original.begin() + 528, original.begin() + 530, record.begin() + layout.chain_offset);
  std::copy(original.begin() + 532, original.end(), record.begin() + layout.colour_offset);

  RunBuffers buffers;
  ASSERT_EQ(buffers.decode(record), std::nullopt);
  EXPECT_EQ(buffers.picture(), WORKED_EXAMPLE_PIXELS);
}

INSTANTIATE_TEST_SUITE_P(Offsets, WorkedExampleLayout,
                         ::testing::Values(Layout{526, 528},  // chain in the mask's look-ahead
                                           Layout{529, 535}, Layout{531, 533},
                                           Layout{541, 527},  // colour first
                                           Layout{70001, 1003}));

// The run code: a run of L span starts followed by one continuation pixel, in one row.
struct RunCode {
  std::uint32_t length;
  std::string_view code;
};

class RunLengthCode : public ::testing::TestWithParam<RunCode> {};

TEST_P(RunLengthCode, MarksThatManySpanStarts) {
  const RunCode run = GetParam();
  const std::string mask_bits = std::string(run.code) + " 00";
  const std::string chain_bits(run.length, '0');
  std::vector<std::uint8_t> colours(run.length);
  std::iota(colours.begin(), colours.end(), 1);
  const HandRecord hand{std::uint16_t(run.length + 1), 1, mask_bits, chain_bits, colours};

  RunBuffers buffers;
  ASSERT_EQ(buffers.decode(make_record(hand)), std::nullopt);
  std::vector<std::uint8_t> expected_mask(run.length, SPAN_START);
  expected_mask.push_back(CONTINUATION);
  expected_mask.push_back(END_SENTINEL);
  EXPECT_EQ(buffers.markers(run.length + 2), expected_mask);
  colours.push_back(colours.back());  // the last span goes on through the continuation pixel
  EXPECT_EQ(buffers.picture(), colours);
}

INSTANTIATE_TEST_SUITE_P(Examples, RunLengthCode,
                         ::testing::Values(RunCode{1, "0 0"}, RunCode{2, "0 1"},
                                           RunCode{3, "1 0 00"}, RunCode{6, "1 0 11"},
                                           RunCode{7, "11 0 000"}, RunCode{14, "11 0 111"},
                                           RunCode{15, "111 0 0000"},
                                           RunCode{1000, "11111111 0 111101001"}));

// A last run of span starts that ends past N gives the picture of one that ends at N, and
// the sentinel stays in place: 4 x 1, runs 1, 1, then 2 or 6 span starts.
TEST(DecodeImage, LastRunPastTheEndIsClipped) {
  RunBuffers exact;
  ASSERT_EQ(exact.decode(make_record({4, 1, "00 00 01", "000", {1, 2, 3}})), std::nullopt);
  RunBuffers past;
  ASSERT_EQ(past.decode(make_record({4, 1, "00 00 11 0 000", "000", {1, 2, 3}})), std::nullopt);
  EXPECT_THAT(past.picture(), ElementsAre(1, 1, 2, 3));
  EXPECT_EQ(past.picture(), exact.picture());
  EXPECT_THAT(past.markers(6),
              ElementsAre(SPAN_START, CONTINUATION, SPAN_START, SPAN_START, END_SENTINEL, CANARY));
}

// A run far longer than any picture: 30 prefix ones and 31 digits, the longest run there is.
TEST(DecodeImage, LongestRunIsClippedWithoutOverflow) {
  const std::string ones_start = std::string(30, '1') + "0" + std::string(31, '1');
  RunBuffers starts;
  ASSERT_EQ(starts.decode(make_record({2, 2, ones_start, "0000", {5, 6, 7, 8}})), std::nullopt);
  EXPECT_THAT(starts.picture(), ElementsAre(5, 6, 7, 8));
  EXPECT_THAT(starts.markers(6),
              ElementsAre(SPAN_START, SPAN_START, SPAN_START, SPAN_START, END_SENTINEL, CANARY));

  const std::string then_continuation = "01 " + ones_start;  // 2 starts, then the long run
  RunBuffers continuation;
  ASSERT_EQ(continuation.decode(make_record({2, 2, then_continuation, "00", {5, 6}})),
            std::nullopt);
  EXPECT_THAT(continuation.picture(), ElementsAre(5, 6, 6, 6));
}

// Every pixel of a 10 x 6 picture begins a span; the span at column 5 of row 2 takes one
// chain step with the given code.
struct DirectionCase {
  std::uint32_t code;
  std::int32_t column;
  std::int32_t row;
};

class ChainDirection : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(ChainDirection, MovesTheCursorByItsOffset) {
  const DirectionCase direction = GetParam();
  constexpr std::size_t width = 10;
  constexpr std::size_t start = 2 * width + 5;
  const std::size_t target = std::size_t(direction.row) * width + std::size_t(direction.column);

  std::string chain_bits(start, '0');
  chain_bits += "1";
  for (int bit = 2; bit >= 0; --bit) chain_bits += (direction.code >> bit) & 1 ? '1' : '0';
  chain_bits += std::string(60 - start, '0');  // the closing bit and the later spans' bits
  std::vector<std::uint8_t> colours(59);
  std::iota(colours.begin(), colours.end(), 1);

  RunBuffers buffers;  // the one run 60
  ASSERT_EQ(buffers.decode(make_record({10, 6, "11111 0 111101", chain_bits, colours})),
            std::nullopt);
  std::vector<std::uint8_t> expected;
  for (std::size_t p = 0, next = 0; p < 60; ++p) {
    expected.push_back(p == target ? colours[start] : colours[next++]);
  }
  EXPECT_EQ(buffers.picture(), expected);
  EXPECT_EQ(buffers.mask[target], CHAIN_FILLED);
}

INSTANTIATE_TEST_SUITE_P(Codes, ChainDirection,
                         ::testing::Values(DirectionCase{0, 3, 3}, DirectionCase{1, 4, 3},
                                           DirectionCase{2, 5, 3}, DirectionCase{3, 6, 3},
                                           DirectionCase{4, 7, 3}, DirectionCase{5, 4, 4},
                                           DirectionCase{6, 5, 4}, DirectionCase{7, 6, 4}));

// Codes 0 to 7 one after another from column 6 of row 0 of a 12 x 12 picture whose every
// pixel begins a span: each step starts from the previous target.
TEST(DecodeImage, LongChainStepsFromTargetToTarget) {
  // Spans 0 to 5 have no chain; 136 spans take a colour byte, 129 of them after span 6.
  std::string chain_bits = "000000 1000 1001 1010 1011 1100 1101 1110 1111 0";
  chain_bits += std::string(129, '0');
  std::vector<std::uint8_t> colours(144 - 8);
  std::iota(colours.begin(), colours.end(), 1);

  RunBuffers buffers;  // the one run 144
  ASSERT_EQ(buffers.decode(make_record({12, 12, "111111 0 0010001", chain_bits, colours})),
            std::nullopt);
  const std::vector<std::size_t> targets = {1 * 12 + 4, 2 * 12 + 3, 3 * 12 + 3, 4 * 12 + 4,
                                            5 * 12 + 6, 7 * 12 + 5, 9 * 12 + 5, 11 * 12 + 6};
  std::vector<std::uint8_t> expected(144);
  for (std::size_t p = 0, next = 0; p < 144; ++p) {
    const bool reached = std::find(targets.begin(), targets.end(), p) != targets.end();
    expected[p] = reached ? colours[6] : colours[next++];
  }
  EXPECT_EQ(buffers.picture(), expected);
  for (std::size_t target : targets) EXPECT_EQ(buffers.mask[target], CHAIN_FILLED) << target;
}

// Records put together by hand, each decoded into buffers full of CANARY: the picture, the
// first markers, and the pixel behind the picture, which stays untouched.
struct HandCase {
  const char* name;
  HandRecord record;
  std::vector<std::uint8_t> picture;
  std::vector<std::uint8_t> markers;  // the first markers after the decode
};

// `count` bytes counting up from `first`.
std::vector<std::uint8_t> counting(std::uint8_t first, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

const std::vector<HandCase> HAND_CASES = {
    {"OnePixel", {1, 1, "00", "0", {0x9C}}, {0x9C}, {SPAN_START, END_SENTINEL, CANARY}},
    // Runs 1 and 14.
    {"OneSpanCoversEveryRow",
     {5, 3, "00 110111", "0", {0x42}},
     std::vector<std::uint8_t>(15, 0x42),
     {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0xFF}},
    // The one run 12, longer than a row.
    {"EveryPixelBeginsASpan",
     {3, 4, "11 0 101", "000000000000", counting(200, 12)},
     counting(200, 12),
     {0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xFF}},
    {"HeightZeroWritesOnlyTheSentinel", {7, 0, "", "", {}}, {}, {END_SENTINEL, CANARY}},
    {"WidthAndHeightZero", {0, 0, "", "", {}}, {}, {END_SENTINEL, CANARY}},
    // A step onto a continuation pixel: the span that covered it now ends just before it, and
    // the raster scan passes over the rest. 3 x 3, spans at 0 and at 1 (to the end); the chain
    // of span 0 steps down onto pixel 3.
    {"StepOntoContinuationPixelSplitsItsSpan",
     {3, 3, "01 110000", "1010 0 0", {0xA, 0xB}},
     {0xA, 0xB, 0xB, 0xA, 0xA, 0xA, 0xA, 0xA, 0xA},
     {0xC0, 0xC0, 0x00, 0x7F, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}},
    // The column is never wrapped: from column 0 of the last row, code 0 reaches column
    // width - 2 of that row through the linear index. The cursor is then on row `height`, so
    // the next step ends the chain; its four bits are consumed and no closing bit follows.
    // 3 x 2, every pixel a span (run 6). Span 3 steps with code 0 to pixel 4, then tries code 2.
    {"UnwrappedColumnReachesTheRowAbove",
     {3, 2, "1 0 11", "000 1000 1010 0", {1, 2, 3, 4, 6}},
     {1, 2, 3, 4, 4, 6},
     {0xC0, 0xC0, 0xC0, 0xC0, 0x7F, 0xC0, 0xFF}},
    // A chain leaving the picture: the step below it writes nothing, and the step after it
    // ends the chain without a closing bit. The next span's chain bits follow at once.
    // 3 x 3, every pixel a span (run 9). Span 3 (column 0, row 1): code 6 to row 3, then a step
    // with code 0 that is dropped. Span 4: code 2 to pixel 7.
    {"ChainEndsOnceItHasLeftThePicture",
     {3, 3, "11 0 010", "000 1110 1000 1010 0 0 0 0 0", {1, 2, 3, 4, 5, 6, 7, 9}},
     {1, 2, 3, 4, 5, 6, 7, 5, 9},
     {0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0x7F, 0xC0, 0xFF}},
    // A target before the first pixel writes nothing, but the cursor moves on from it: in a
    // picture one pixel wide, code 0 from row 0 lies at index -1, and code 4 from there leads
    // back to column 0 two rows below the start. 1 x 4, every pixel a span (run 4).
    {"TargetBeforeThePictureWritesNothing",
     {1, 4, "1 0 01", "1000 1100 0 0 0", {1, 2, 4}},
     {1, 2, 1, 4},
     {0xC0, 0xC0, 0x7F, 0xC0, 0xFF}},
};

class HandMadeRecord : public ::testing::TestWithParam<HandCase> {};

TEST_P(HandMadeRecord, DecodesToItsPicture) {
  const HandCase& c = GetParam();
  const std::vector<std::uint8_t> record = make_record(c.record);
  RunBuffers buffers;
  ASSERT_EQ(buffers.decode(record), std::nullopt);
  EXPECT_EQ(buffers.state.width, c.record.width);
  EXPECT_EQ(buffers.state.height, c.record.height);
  EXPECT_TRUE(std::equal(record.begin() + 12, record.begin() + 524, buffers.state.palette));
  EXPECT_EQ(buffers.picture(), c.picture);
  EXPECT_EQ(buffers.markers(c.markers.size()), c.markers);
  EXPECT_EQ(buffers.pixels[c.picture.size()], CANARY);
}

INSTANTIATE_TEST_SUITE_P(DecodeImage, HandMadeRecord, ::testing::ValuesIn(HAND_CASES),
                         [](const ::testing::TestParamInfo<HandCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
