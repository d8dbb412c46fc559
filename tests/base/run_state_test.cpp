// The five buffers: requested once, in order, tested together, released.
#include "base/run_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/recording_allocator.h"

namespace {

class Buffers : public testing::Test {
 protected:
  // The recorder's variables are shared by all tests, so each test starts with an empty list and
  // with -1, which makes no request fail.
  void SetUp() override {
    recorded_requests.clear();
    recording_fail_at = -1;
  }
};

TEST_F(Buffers, AreRequestedOnceInOrderAndReleased) {
  RunState state;
  ASSERT_TRUE(allocate_buffers(state, recording_allocate));
  EXPECT_EQ(recorded_requests, BUFFERS_IN_ORDER);
  EXPECT_NE(state.pixels, nullptr);
  EXPECT_NE(state.index, nullptr);
  release_buffers(state);
  EXPECT_EQ(state.pixels, nullptr);
  EXPECT_EQ(state.mask, nullptr);
  EXPECT_EQ(state.chunk, nullptr);
  EXPECT_EQ(state.item, nullptr);
  EXPECT_EQ(state.index, nullptr);
}

TEST_F(Buffers, TheHeapIsTheDefault) {
  RunState state;
  ASSERT_TRUE(allocate_buffers(state));
  // Writing the last byte shows under a memory checker whether the block is as large as its size
  // constant says.
  state.pixels[PIXELS_SIZE - 1] = 1;
  state.index->bytes[INDEX_BLOCK_SIZE - 1] = 1;
  release_buffers(state);
}

class OneBufferMissing : public Buffers, public testing::WithParamInterface<int> {};

// A failed request must not cut the sequence short: the full list is recorded whichever one fails,
// and the overall result is still false.
TEST_P(OneBufferMissing, AllAreStillRequestedBeforeTheTest) {
  recording_fail_at = GetParam();
  RunState state;
  EXPECT_FALSE(allocate_buffers(state, recording_allocate));
  EXPECT_EQ(recorded_requests, BUFFERS_IN_ORDER);
  release_buffers(state);  // what was given goes back; the sanitizers see any leak
}

// Range leaves out its end, so the failing request is 0 to 4, one for each buffer.
INSTANTIATE_TEST_SUITE_P(EachBuffer, OneBufferMissing, testing::Range(0, 5));

}  // namespace
