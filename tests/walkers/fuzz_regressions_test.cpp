// Every case on which a walker fuzz target once failed (fuzz/regressions/<target>), run
// through the target's own check: the real walker on the case's archive and sector table,
// writing into a scratch directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "harness/walk_check.h"

namespace fs = std::filesystem;

namespace {

// Turns each file kept in the regression folders into a GoogleTest case of its own. kept_cases()
// pairs every file with the walker its folder stands for, and the test hands the file's bytes to
// check_walk(), whose empty answer means the case passed.
struct KeptCase {
  WalkerKind walker;
  fs::path file;
};

// GoogleTest finds this by its name and prints the path in place of the object's raw bytes.
void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.file.string(); }

std::vector<KeptCase> kept_cases() {
  const std::pair<const char*, WalkerKind> targets[] = {
      {"sector_table", WalkerKind::SectorTable},
      {"bundles", WalkerKind::Bundle},
      {"directory", WalkerKind::Directory},
  };
  std::vector<KeptCase> cases;
  for (const auto& [target, walker] : targets) {
    const fs::path dir = fs::path(PAK2BMP_SOURCE_DIR) / "fuzz" / "regressions" / target;
    // A target without a folder adds no cases.
    if (!fs::is_directory(dir)) continue;
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) files.push_back(e.path());
    // Directory iteration has no fixed order; sorting keeps the order of the cases stable.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) cases.push_back({walker, f});
  }
  return cases;
}

// Only letters, digits and underscores are kept: bundles/crash-1a becomes bundles_crash_1a. The
// folder keeps equal file names of two targets apart.
std::string case_name(const testing::TestParamInfo<KeptCase>& info) {
  std::string name =
      info.param.file.parent_path().filename().string() + "_" + info.param.file.filename().string();
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
      '_');
  return name;
}

}  // namespace

class KeptWalkCase : public testing::TestWithParam<KeptCase> {};

TEST_P(KeptWalkCase, PassesTheWalkCheck) {
  std::ifstream in(GetParam().file, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  // Also catches a file that could not be opened.
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(check_walk(GetParam().walker, bytes.data(), bytes.size()), "");
}

INSTANTIATE_TEST_SUITE_P(FuzzRegressions, KeptWalkCase, testing::ValuesIn(kept_cases()), case_name);
