/*
 * Checks the bytes that little-endian and zero writes send through a sink, and that one refused
 * write marks the sink failed and keeps later writes from reaching its callback.
 */
#include "output/byte_sink.h"

#include <gtest/gtest.h>

#include "output_fixture.h"

namespace {

TEST(LittleEndian, WritesLeastSignificantByteFirst) {
  Bytes bytes;
  ByteSink sink = memory_sink(bytes);
  write_le16(sink, 0x12345);  // only the low 16 bits
  write_le32(sink, 0x01020304);
  write_le32(sink, -2);
  write_le16(sink, 0xFFFF);
  EXPECT_EQ(bytes, (Bytes{0x45, 0x23, 0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_FALSE(sink.failed);
}

TEST(ByteSinkFailure, IsStickyAndStopsFurtherWrites) {
  struct Counter {
    int calls = 0;
  } counter;
  ByteSink sink{[](void* context, const void*, std::size_t) {
                  ++static_cast<Counter*>(context)->calls;
                  return false;
                },
                &counter, false};
  write_le32(sink, 1);
  EXPECT_TRUE(sink.failed);
  write_le16(sink, 2);
  sink_write_zeros(sink, 100);
  const std::uint8_t byte = 3;
  sink_write(sink, &byte, 1);
  EXPECT_TRUE(sink.failed);
  // Four writes are tried and only the first reaches the callback.
  EXPECT_EQ(counter.calls, 1);
}

TEST(ByteSinkZeros, WritesExactlyTheCount) {
  Bytes bytes{7};
  ByteSink sink = memory_sink(bytes);
  sink_write_zeros(sink, 37);
  // The 7 already there plus 37 zeros make 38 bytes, so the sink has to append.
  Bytes expected(38, 0);
  expected[0] = 7;
  EXPECT_EQ(bytes, expected);
}

}  // namespace
