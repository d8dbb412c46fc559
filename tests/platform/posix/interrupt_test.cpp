// An interrupted writer: the signal removes the temporary file and ends the process with
// 128 + its number. Each case runs in a child process of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/output_file.h"
#include "support/temp_dir.h"

namespace {

// The child's exit status, or -1 when it didn't exit.
int exit_status_of(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class Interrupted : public ::testing::TestWithParam<int> {};

TEST_P(Interrupted, RemovesTheFileBeingWrittenAndEndsWith128PlusTheSignal) {
  const int signal_number = GetParam();
  TempDir dir;
  const std::string done = dir / "BGCG000.BMP";
  const std::string final_path = dir / "BGCG001.BMP";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    OutputFile file;
    if (!create_temporary_file(done, file) ||
        commit_output_file(file, done) != CommitResult::Committed ||
        !create_temporary_file(final_path, file) || !write_output_file(file, "half", 4)) {
      _exit(2);
    }
    raise(signal_number);
    _exit(3);  // the signal did not end the process
  }
  EXPECT_EQ(exit_status_of(child), 128 + signal_number);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"BGCG000.BMP"}) << "the finished file stays, alone";
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// Started under nohup: the hang-up signal was ignored before the run began and stays so.
TEST(Interrupted, AnIgnoredHangUpStaysIgnored) {
  TempDir dir;
  const std::string final_path = dir / "PORT00.BMP";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGHUP, SIG_IGN);
    OutputFile file;
    if (!create_temporary_file(final_path, file)) _exit(2);
    raise(SIGHUP);
    _exit(commit_output_file(file, final_path) == CommitResult::Committed ? 0 : 4);
  }
  EXPECT_EQ(exit_status_of(child), 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(final_path));
}

}  // namespace
