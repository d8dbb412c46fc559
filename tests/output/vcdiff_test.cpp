#include "output/vcdiff.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <numeric>
#include <random>

#include "harness/vcdiff_check.h"
#include "output/adler32.h"
#include "output_fixture.h"

namespace {

std::uint32_t adler_of(const Bytes& bytes) {
  return static_cast<std::uint32_t>(
      adler32(adler32(0, nullptr, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

// A source of 3 MiB, every byte different from its neighbours, so that copies from far away
// need long addresses.
const Bytes& source() {
  static const Bytes bytes = [] {
    Bytes b(3 << 20);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 131 + i / 251);
    return b;
  }();
  return bytes;
}

const std::uint8_t TEXT[] = "new bytes of the target, more than seventeen of them";

struct Case {
  const char* name;
  std::vector<DeltaOp> ops;
};

DeltaOp add(std::uint32_t size) { return {DeltaKind::Add, size, 0, TEXT}; }
DeltaOp run(std::uint32_t size) { return {DeltaKind::Run, size, 0, TEXT + 4}; }
DeltaOp copy(std::int64_t from, std::uint32_t size) {
  return {DeltaKind::Copy, size, from, nullptr};
}

Bytes target_of(const std::vector<DeltaOp>& ops) {
  Bytes target;
  for (const DeltaOp& op : ops) {
    if (op.kind == DeltaKind::Add) target.insert(target.end(), op.bytes, op.bytes + op.size);
    if (op.kind == DeltaKind::Run) target.insert(target.end(), op.size, op.bytes[0]);
    if (op.kind == DeltaKind::Copy) {
      target.insert(target.end(), source().begin() + op.from, source().begin() + op.from + op.size);
    }
  }
  return target;
}

Bytes delta_of(const std::vector<std::vector<DeltaOp>>& windows) {
  Bytes delta;
  ByteSink sink = memory_sink(delta);
  write_vcdiff_header(sink);
  VcdiffScratch scratch;
  for (const auto& ops : windows) write_vcdiff_window(sink, ops, adler_of(target_of(ops)), scratch);
  return delta;
}

// Every kind of instruction and every address mode, alone and in the pairs the code table has.
TEST(VcdiffWriter, DecodesToTheTargetOfItsInstructions) {
  const std::vector<Case> cases{
      {"adds of every table size and beyond",
       {add(1), run(1), add(4), run(1), add(17), run(1), add(18), run(1), add(52)}},
      {"runs", {run(1), run(9), run(70000)}},
      {"copies of every size",
       {copy(0, 1), copy(9, 3), copy(20, 4), copy(40, 18), copy(80, 19), copy(1000, 2 << 20)}},
      {"far copies, then near ones",
       {copy(3000000, 40), copy(3000100, 40), copy(2999000, 8), copy(1, 8), copy(3000200, 40)}},
      {"one address again (same cache)",
       {copy(2500000, 4), add(1), copy(2500000, 4), add(2), copy(2500000, 5), copy(2500000, 4),
        add(1)}},
      {"add then copy pairs",
       {add(1), copy(7, 4), add(4), copy(90, 6), add(3), copy(7, 4), add(2), copy(3000000, 7)}},
      {"a copy just before the window's own position", {add(30), copy(3145700, 28)}},
      {"no copy at all", {add(52), run(5)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes delta = delta_of({c.ops});
    Bytes decoded;
    ASSERT_EQ(decode_vcdiff(delta, source(), decoded), "");
    EXPECT_EQ(decoded, target_of(c.ops));
  }
}

TEST(VcdiffWriter, WindowsFollowOneAnother) {
  const std::vector<std::vector<DeltaOp>> windows{
      {copy(0, 1 << 20), add(10)}, {run(300)}, {copy(2 << 20, 100), copy(5, 100)}};
  Bytes decoded;
  ASSERT_EQ(decode_vcdiff(delta_of(windows), source(), decoded), "");
  Bytes expected;
  for (const auto& w : windows) {
    const Bytes t = target_of(w);
    expected.insert(expected.end(), t.begin(), t.end());
  }
  EXPECT_EQ(decoded, expected);
}

// A copy takes the cheapest address: one already used costs a byte, one near the last costs
// what its distance does, not the 3 bytes of a position past 2^14.
TEST(VcdiffWriter, TakesTheCheapestAddress) {
  std::vector<DeltaOp> again;
  std::vector<DeltaOp> stepping;
  for (int i = 0; i < 200; ++i) {
    again.push_back(copy(2900000, 20));
    stepping.push_back(copy(2000000 + 40 * i, 20));
  }
  // Per copy: an opcode, its size byte and a 1-byte address.
  EXPECT_LE(delta_of({again}).size(), 30 + 200 * 3);
  EXPECT_LE(delta_of({stepping}).size(), 30 + 200 * 3);
}

// Adds next to each other, and a copy that goes on where the last one ended, are one
// instruction each: the window is as small as the one written from the joined stretches.
TEST(VcdiffWriter, JoinsStretchesThatGoOnOneAnother) {
  const Bytes split = delta_of({{add(3), {DeltaKind::Add, 9, 0, TEXT + 3}, copy(5000, 40),
                                 copy(5040, 60), add(2)}});
  const Bytes joined = delta_of({{add(12), copy(5000, 100), add(2)}});
  Bytes decoded;
  ASSERT_EQ(decode_vcdiff(split, source(), decoded), "");
  EXPECT_EQ(decoded, target_of({add(12), copy(5000, 100), add(2)}));
  EXPECT_EQ(split.size(), joined.size());
}

// A window begun with a source segment wider than its copies need (as the patch writer does,
// from the pieces' places) decodes the same.
TEST(VcdiffWriter, TakesASegmentWiderThanItsCopies) {
  const std::vector<DeltaOp> ops{copy(200000, 300), add(20), copy(200400, 50), run(9)};
  Bytes delta;
  ByteSink sink = memory_sink(delta);
  write_vcdiff_header(sink);
  VcdiffWindow window;
  begin_vcdiff_window(window, 100000, 250000);
  vcdiff_copy(window, 200000, 300);
  vcdiff_add(window, TEXT, 20);
  vcdiff_copy(window, 200400, 50);
  vcdiff_run(window, TEXT[4], 9);
  finish_vcdiff_window(window, adler_of(target_of(ops)));
  write_vcdiff_window(sink, window);
  Bytes decoded;
  ASSERT_EQ(decode_vcdiff(delta, source(), decoded), "");
  EXPECT_EQ(decoded, target_of(ops));
}

TEST(VcdiffWriter, AnotherSourceFailsTheChecksum) {
  const std::vector<DeltaOp> ops{add(5), copy(100, 5000), run(20)};
  const Bytes delta = delta_of({ops});
  Bytes other = source();
  other[4000] ^= 1;
  Bytes decoded;
  EXPECT_EQ(decode_vcdiff(delta, other, decoded), "target window checksum mismatch");
}

}  // namespace

namespace {

// The fast Adler-32 gives zlib's value for every length around its blocks and their limit, and
// after any earlier value.
TEST(FastAdler32, EqualsZlibs) {
  std::mt19937 random(11);
  Bytes bytes(70000);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  std::vector<std::size_t> sizes{0, 1, 31, 32, 33, 5551, 5552, 5553, 5584, 11104, 69999, 70000};
  for (std::size_t s = 0; s < 200; ++s) sizes.push_back(s * 347 % 70000);
  const Bytes ones(70000, 0xFF);  // the largest sums
  for (const std::size_t size : sizes) {
    for (const std::uint32_t start : {1u, 0xFFF0FFF0u, 0x00005678u}) {
      SCOPED_TRACE(size);
      EXPECT_EQ(fast_adler32(start, bytes.data(), size),
                adler32(start, bytes.data(), static_cast<uInt>(size)));
      EXPECT_EQ(fast_adler32(start, ones.data(), size),
                adler32(start, ones.data(), static_cast<uInt>(size)));
    }
  }
}

}  // namespace
