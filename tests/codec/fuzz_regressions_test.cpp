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

#include "codec/encoder.h"
#include "codec/span_chain_format.h"
#include "harness/decode_check.h"
#include "harness/reference_decoder.h"
#include "harness/round_trip_check.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
    const std::vector<std::uint8_t> record = encode_image(c.picture);
    const ReferencePicture decoded = reference_decode(record.data(), record.size());
    EXPECT_TRUE(decoded.within_limits) << decoded.broken_limit;
    EXPECT_EQ(decoded.pixels, c.picture.indices);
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
