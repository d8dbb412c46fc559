// What run() does before any file is read: the refusal, the allocation, and their order.
#include "app/run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "support/recording_allocator.h"

namespace {

class Run : public testing::Test {
 protected:
  void SetUp() override { recorded_requests.clear(); }
};

// run() with the arguments as the platform would hand them over.
struct Ran {
  int status;
  std::string stdout_bytes;
};

Ran run_with(std::vector<std::string> arguments, BufferAllocator allocate) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  const int status = run(static_cast<int>(arguments.size()), argv.data(), allocate);
  return {status, testing::internal::GetCapturedStdout()};
}

TEST_F(Run, RunSaysSoWhenMemoryIsShort) {
  recording_fail_at = 3;
  // The archive needn't exist: no file is looked at before the buffers.
  const Ran ran = run_with({"pak2bmp", "/nonexistent/disc/bgcg.pak"}, recording_allocate);
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.stdout_bytes,
            "\xE3\x83\xA1\xE3\x83\xA2\xE3\x83\xAA\xE3\x81\x8C\xE8\xB6\xB3\xE3\x82\x8A\xE3\x81\xBE"
            "\xE3\x81\x9B\xE3\x82\x93\xE3\x80\x82\n");  // "メモリが足りません。\n"
  EXPECT_EQ(recorded_requests, BUFFERS_IN_ORDER);
}

TEST_F(Run, ARefusalComesBeforeAnyAllocation) {
  recording_fail_at = 0;
  const Ran ran = run_with({"pak2bmp", "/nonexistent/disc/bgcg1.pak", "x"}, recording_allocate);
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.stdout_bytes,
            "/nonexistent/disc/BGCG1 \xE3\x81\xAF\xE5\xA4\x89\xE6\x8F\x9B\xE3\x81\xA7\xE3\x81\x8D"
            "\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\xE3\x80\x82\n");  // " は変換できません。\n"
  EXPECT_TRUE(recorded_requests.empty());
}

}  // namespace
