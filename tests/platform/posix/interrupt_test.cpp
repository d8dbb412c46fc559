// An interrupted writer: the signal removes the temporary file and ends the process with
// 128 + its number. Each case runs in a child process of its own.
#include "platform/interrupt.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <ostream>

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

// The sweep against a writer caught at each step between its claim and its file's creation.
// The sweep's wait is where the writer's next steps are forced in; a wait that runs out at once
// is the handler running on the writer's own thread, which never goes on. Each case runs in a
// child process, for a sweep stops the table for good.
enum class Step { Claimed, Creating, Created };
enum class Meanwhile { GoesOn, Releases, NeverGoesOn };

struct Interleaving {
  const char* name;
  Step step;            // how far the writer got before the sweep
  Meanwhile meanwhile;  // what it does while the sweep waits for it
  int removals;         // how often the sweep removes the path
};

constexpr Interleaving INTERLEAVINGS[] = {
    {"ClaimedThenCreated", Step::Claimed, Meanwhile::GoesOn, 1},
    {"CreatingThenCreated", Step::Creating, Meanwhile::GoesOn, 1},
    {"ClaimedThenReleased", Step::Claimed, Meanwhile::Releases, 0},
    {"ClaimedOnTheHandlersThread", Step::Claimed, Meanwhile::NeverGoesOn, 0},
    {"CreatingOnTheHandlersThread", Step::Creating, Meanwhile::NeverGoesOn, 1},
    {"CreatedOnTheHandlersThread", Step::Created, Meanwhile::NeverGoesOn, 1},
};

void PrintTo(const Interleaving& c, std::ostream* out) { *out << c.name; }

// The writer's state, shared with the sweep's callbacks in the child.
int writer_slot = -1;
Step writer_step = Step::Claimed;
Meanwhile writer_meanwhile = Meanwhile::GoesOn;
int removals = 0;

void create_at(const char* path) { ::close(::open(path, O_WRONLY | O_CREAT | O_EXCL, 0600)); }

void count_and_remove(const char* path) {
  ++removals;
  ::unlink(path);
}

bool writer_moves(int round) {
  if (writer_meanwhile == Meanwhile::NeverGoesOn) return false;
  if (round > 0) return true;  // the writer has done its part in the first round
  if (writer_meanwhile == Meanwhile::Releases) {
    release_in_flight_slot(writer_slot);
    return true;
  }
  if (writer_step == Step::Claimed && !mark_in_flight_creating(writer_slot)) _exit(20);
  create_at(in_flight_path(writer_slot));
  if (!mark_in_flight_live(writer_slot)) _exit(21);
  return true;
}

class InFlightSweep : public ::testing::TestWithParam<Interleaving> {};

TEST_P(InFlightSweep, LeavesNoFileAndStopsLaterClaims) {
  const Interleaving& c = GetParam();
  TempDir dir;
  const std::string path = dir / ".BGCG000.BMP.x.tmp";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    writer_step = c.step;
    writer_meanwhile = c.meanwhile;
    writer_slot = claim_in_flight_slot();
    if (writer_slot < 0) _exit(10);
    std::strcpy(in_flight_path(writer_slot), path.c_str());
    if (c.step != Step::Claimed && !mark_in_flight_creating(writer_slot)) _exit(11);
    if (c.step == Step::Created) create_at(path.c_str());
    remove_in_flight_files(count_and_remove, writer_moves);
    if (removals != c.removals) _exit(12);
    if (claim_in_flight_slot() >= 0) _exit(13);  // nothing new begins after the sweep
    // A writer that goes on after the sweep took its slot finds it taken.
    if (c.meanwhile == Meanwhile::NeverGoesOn) {
      const bool went_on = c.step == Step::Claimed ? mark_in_flight_creating(writer_slot)
                                                   : mark_in_flight_live(writer_slot);
      if (went_on) _exit(14);
    }
    _exit(0);
  }
  EXPECT_EQ(exit_status_of(child), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
}

INSTANTIATE_TEST_SUITE_P(Writers, InFlightSweep, ::testing::ValuesIn(INTERLEAVINGS),
                         [](const auto& info) { return std::string(info.param.name); });

// A writer that asks for a temporary file after the sweep began gets none, and nothing is made.
TEST(InFlightSweep, NoTemporaryFileIsCreatedAfterIt) {
  TempDir dir;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    remove_in_flight_files(count_and_remove, writer_moves);
    OutputFile file;
    _exit(create_temporary_file(dir / "PORT00.BMP", file) ? 1 : 0);
  }
  EXPECT_EQ(exit_status_of(child), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

}  // namespace
