// A full disc on POSIX: what a failed write leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "output/emit.h"
#include "output_fixture.h"
#include "support/pillow_reader.h"

namespace {

struct FullDiscCase {
  bool mode;
  std::int32_t width;
  std::int32_t height;
};

// A full disc, as the process sees it: no file may grow beyond FULL_AT bytes (RLIMIT_FSIZE), and
// a write past that fails with EFBIG instead of raising SIGXFSZ. A small bitmap fits in the
// stream buffer and fails at the flush, a large one in a write.
class FullDisc : public OutputTest, public ::testing::WithParamInterface<FullDiscCase> {
 protected:
  static constexpr rlim_t FULL_AT = 256;  // below the smallest bitmap here

  void fill_disc() {
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_limit_), 0);
    saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit full = saved_limit_;
    full.rlim_cur = FULL_AT;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    filled_ = true;
  }

  // Before anything else runs: the programs the test starts inherit the limit.
  void empty_disc() {
    if (!filled_) return;
    setrlimit(RLIMIT_FSIZE, &saved_limit_);
    std::signal(SIGXFSZ, saved_handler_);
    filled_ = false;
  }

  void TearDown() override { empty_disc(); }

 private:
  rlimit saved_limit_ = {};
  void (*saved_handler_)(int) = SIG_DFL;
  bool filled_ = false;
};

TEST_P(FullDisc, RemovesThePartialFileAndKeepsTheEarlierOnes) {
  const auto [mode, width, height] = GetParam();
  state.truecolour_mode = mode;

  set_picture(width, height, 1);
  ASSERT_TRUE(write_bitmap_file(state, "PORT", 0).ok());
  const fs::path written = dir / "PORT00.BMP";
  const Bytes before = read_file(written);

  const fs::path full = dir / "PORT01.BMP";
  set_picture(width, height, 2);
  fill_disc();
  const Result<void> outcome = write_bitmap_file(state, "PORT", 1);
  empty_disc();
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().code, ErrorCode::WriteFailed);
  EXPECT_EQ(outcome.error().subject, full.string());
  EXPECT_FALSE(fs::exists(fs::symlink_status(full))) << "the partial file is left";
  EXPECT_EQ(read_file(written), before) << "an earlier bitmap changed";
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"PORT00.BMP"}) << "a temporary file is left";
  SKIP_UNLESS_PILLOW_RUNS();
  EXPECT_EQ(read_with_pillow(written.string()).error, "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, FullDisc,
                         ::testing::Values(FullDiscCase{false, 5, 2}, FullDiscCase{false, 640, 243},
                                           FullDiscCase{true, 512, 1},
                                           FullDiscCase{true, 640, 243}),
                         [](const auto& info) {
                           return std::string(info.param.mode ? "TrueColour" : "Palette") +
                                  std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
