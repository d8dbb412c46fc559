// Faults the fuzz targets found in the codec, and every case they once failed on
// (fuzz/regressions/<target>), run through the targets' own checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/span_chain_format.h"
#include "codec_fixture.h"
#include "harness/decode_check.h"
#include "harness/oracle_decoder.h"
#include "harness/round_trip_check.h"
#include "support/file_bytes.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> kept_cases(const char* target) {
  std::vector<fs::path> files;
  const fs::path dir = fs::path(PAK2BMP_SOURCE_DIR) / "fuzz" / "regressions" / target;
  if (fs::is_directory(dir)) {
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string case_name(const testing::TestParamInfo<fs::path>& info) {
  std::string name = info.param.filename().string();
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
      '_');
  return name;
}

Picture row_picture(std::vector<std::uint8_t> indices, std::int32_t width) {
  Picture p;
  p.width = width;
  p.height = static_cast<std::int32_t>(indices.size()) / width;
  p.indices = std::move(indices);
  return p;
}

}  // namespace

// A span on the last row can't be reached by a chain: a step from the last row goes below the
// picture, even where the unwrapped column brings its linear index back to a pixel of that row
// (from column 0, one row down and one column left is the last pixel of the row). The encoder
// once linked such spans, giving records outside the format that only decoded by chance.
TEST(EncoderFoundByFuzzing, LinksNoSpanThroughAStepBelowThePicture) {
  struct Case {
    const char* what;
    Picture picture;
  };
  const Case cases[] = {
      {"one row A B A", row_picture({5, 9, 5}, 3)},
      {"last row A B B A", row_picture({1, 1, 1, 1, 5, 9, 9, 5}, 4)},
      {"column 0 and the last column alike", row_picture({7, 2, 2, 7, 7, 2, 2, 7}, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> record = encode_picture(c.picture);
    const OraclePicture decoded = decode_with_oracle(record.data(), record.size());
    EXPECT_TRUE(decoded.within_limits) << decoded.broken_limit;
    EXPECT_EQ(decoded.pixels, c.picture.indices);
  }
}

// A chain step colours the span it lands on from its target to the next span end. When the
// steps go down through one long span, each of them once painted the whole rest of it: a
// record of a few kilobytes took seconds to decode, and an archive of such pictures hours.
// The decoder now writes a span's colour once and spreads it at the end; these pictures, whose
// chains land on continuation pixels again and again, must still come out as the plain
// reading of the format gives them.
struct LongSpanChains {
  const char* what;
  std::uint16_t width;
  std::uint16_t height;
  std::string mask_bits;
  std::string chain_bits;
  std::vector<std::uint8_t> colours;
};

// The mask stream's code of one run: n - 1 ones, a zero, then the low n digits of length + 1,
// where length + 1 has n + 1 digits.
std::string run_code(std::uint32_t length) {
  const std::uint32_t value = length + 1;
  int n = 0;
  while ((value >> (n + 1)) != 0) ++n;
  std::string code(static_cast<std::size_t>(n - 1), '1');
  code += '0';
  for (int bit = n - 1; bit >= 0; --bit) code += ((value >> bit) & 1) ? '1' : '0';
  return code;
}

std::string repeated(std::string_view bits, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += bits;
  return out;
}

TEST(DecoderFoundByFuzzing, ChainsThroughLongSpansGiveThePlainReading) {
  const LongSpanChains cases[] = {
      // One span of the whole picture; the chain steps straight down through it.
      {"straight down one span",
       3,
       200,
       run_code(1) + run_code(599),
       repeated("1010", 199) + "0",
       {7}},
      // The same; the chain zig-zags with codes 0 and 4, then goes down two rows at a time.
      {"zig-zag through one span",
       5,
       40,
       run_code(1) + run_code(199),
       repeated("1000 1100", 9) + repeated("1110", 10) + "0",
       {9}},
      // Three span starts, the last one running on to the end. Each of the three chains steps
      // down through the long span, over the targets of the chains before it.
      {"three chains over each other",
       4,
       50,
       run_code(3) + run_code(197),
       "1010 1010 1010 0  1011 1001 1011 1001 0  " + repeated("1010", 30) + "0",
       {1, 2, 3}},
  };
  for (const LongSpanChains& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> record =
        make_record({c.width, c.height, c.mask_bits, c.chain_bits, c.colours});
    const OraclePicture plain = decode_with_oracle(record.data(), record.size());
    ASSERT_TRUE(plain.within_limits) << plain.broken_limit;
    RunBuffers buffers;
    ASSERT_EQ(buffers.decode(record), std::nullopt);
    EXPECT_EQ(buffers.picture(), plain.pixels);
    EXPECT_EQ(check_decode(record.data(), record.size()), "");
  }
}

class KeptDecodeCase : public testing::TestWithParam<fs::path> {};
TEST_P(KeptDecodeCase, PassesTheDecodeCheck) {
  const std::vector<std::uint8_t> bytes = read_file(GetParam());
  EXPECT_EQ(check_decode(bytes.data(), bytes.size()), "");
}
INSTANTIATE_TEST_SUITE_P(FuzzRegressions, KeptDecodeCase, testing::ValuesIn(kept_cases("decode")),
                         case_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KeptDecodeCase);

class KeptRoundTripCase : public testing::TestWithParam<fs::path> {};
TEST_P(KeptRoundTripCase, PassesTheRoundTripCheck) {
  const std::vector<std::uint8_t> bytes = read_file(GetParam());
  EXPECT_EQ(check_round_trip(round_trip_case(bytes.data(), bytes.size())), "");
}
INSTANTIATE_TEST_SUITE_P(FuzzRegressions, KeptRoundTripCase,
                         testing::ValuesIn(kept_cases("round_trip")), case_name);
