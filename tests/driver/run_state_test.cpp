// The five buffers: requested once, in order, tested together, released.
#include "driver/run_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// An allocator that writes down every request and fails the one numbered `fail_at`.
std::vector<std::size_t> requests;
int fail_at = -1;

void* recording_allocate(std::size_t size) {
  const int number = static_cast<int>(requests.size());
  requests.push_back(size);
  return number == fail_at ? nullptr : std::malloc(size);
}

class Buffers : public testing::Test {
 protected:
  void SetUp() override {
    requests.clear();
    fail_at = -1;
  }
};

const std::vector<std::size_t> IN_ORDER = {PIXELS_SIZE, MASK_SIZE, CHUNK_SIZE, ITEM_SIZE,
                                           INDEX_BLOCK_SIZE};

TEST_F(Buffers, AreRequestedOnceInOrderAndReleased) {
  RunState state;
  ASSERT_TRUE(allocate_buffers(state, recording_allocate));
  EXPECT_EQ(requests, IN_ORDER);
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
  state.pixels[PIXELS_SIZE - 1] = 1;
  state.index->bytes[INDEX_BLOCK_SIZE - 1] = 1;
  release_buffers(state);
}

class OneBufferMissing : public Buffers, public testing::WithParamInterface<int> {};

TEST_P(OneBufferMissing, AllAreStillRequestedBeforeTheTest) {
  fail_at = GetParam();
  RunState state;
  EXPECT_FALSE(allocate_buffers(state, recording_allocate));
  EXPECT_EQ(requests, IN_ORDER);
  release_buffers(state);  // what was given goes back; the sanitizers see any leak
}

INSTANTIATE_TEST_SUITE_P(EachBuffer, OneBufferMissing, testing::Range(0, 5));

}  // namespace
