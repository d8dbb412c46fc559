// The encoder against the decoder: every picture comes back exactly, whatever the layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/span_chain_format.h"
#include "codec_fixture.h"

namespace {

Picture blank_picture(std::int32_t width, std::int32_t height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  for (std::size_t k = 0; k < PALETTE_SIZE; ++k) picture.palette[k] = std::uint8_t(k * 7 + 3);
  picture.indices.assign(std::size_t(width) * std::size_t(height), 0);
  return picture;
}

// A picture of a few colours in shapes a chain can follow: random rectangles over a
// background, then some noise.
Picture random_picture(std::mt19937& random, std::int32_t width, std::int32_t height,
                       std::uint32_t colours) {
  Picture picture = blank_picture(width, height);
  const auto pick = [&] { return std::uint8_t(random() % colours); };
  std::fill(picture.indices.begin(), picture.indices.end(), pick());
  if (width == 0 || height == 0) return picture;
  const std::uint32_t rectangles = random() % 8;
  for (std::uint32_t r = 0; r < rectangles; ++r) {
    const std::int32_t x0 = std::int32_t(random() % std::uint32_t(width));
    const std::int32_t y0 = std::int32_t(random() % std::uint32_t(height));
    const std::int32_t x1 = x0 + std::int32_t(random() % std::uint32_t(width - x0)) + 1;
    const std::int32_t y1 = y0 + std::int32_t(random() % std::uint32_t(height - y0)) + 1;
    const std::uint8_t index = pick();
    for (std::int32_t y = y0; y < y1; ++y) {
      for (std::int32_t x = x0; x < x1; ++x) picture.indices[std::size_t(y * width + x)] = index;
    }
  }
  const std::uint32_t noise = random() % 4 == 0 ? std::uint32_t(picture.indices.size()) : 4;
  for (std::uint32_t k = 0; k < noise; ++k) {
    picture.indices[random() % picture.indices.size()] = pick();
  }
  return picture;
}

// Decodes the record and checks it gives back the picture; when the record's last byte holds
// a used bit or a colour byte, one byte fewer must be refused.
void expect_round_trip(const Picture& picture, const EncodeOptions& options,
                       const std::string& what) {
  SCOPED_TRACE(what);
  const std::vector<std::uint8_t> record = encode_picture(picture, options);
  RunBuffers buffers;
  ASSERT_EQ(buffers.decode(record), std::nullopt);
  ASSERT_EQ(buffers.state.width, picture.width);
  ASSERT_EQ(buffers.state.height, picture.height);
  ASSERT_TRUE(std::equal(picture.palette, picture.palette + PALETTE_SIZE, buffers.state.palette));
  ASSERT_EQ(buffers.picture(), picture.indices);
  const std::size_t n = picture.indices.size();
  ASSERT_EQ(buffers.mask[n], END_SENTINEL);
  if (n + 1 < MASK_SIZE) {
    ASSERT_EQ(buffers.mask[n + 1], CANARY);
  }
  ASSERT_EQ(buffers.pixels[n], CANARY);
  if (n > 0) {
    RunBuffers cut;
    ASSERT_EQ(cut.decode_prefix(record, record.size() - 1), ErrorCode::RecordTruncated);
  }
}

std::vector<EncodeOptions> layouts() {
  std::vector<EncodeOptions> all;
  for (const bool chains : {true, false}) {
    for (const StreamOrder order : {StreamOrder::ChainThenColour, StreamOrder::ColourThenChain}) {
      for (const std::uint32_t gap : {0u, 1u, 3u}) {
        EncodeOptions options;
        options.chains = chains;
        options.order = order;
        options.gap_after_mask = gap;
        options.gap_between = 2 * gap + 1;
        options.gap_fill = std::uint8_t(0x5A + gap);
        options.header_byte4 = std::uint8_t(0xFF - gap);
        options.header_byte8 = std::uint8_t(gap * 40);
        options.overshoot = gap * gap * 1000;
        all.push_back(options);
      }
    }
  }
  return all;
}

TEST(RoundTrip, RandomPicturesInEveryLayout) {
  std::mt19937 random(1234);
  const std::vector<EncodeOptions> options = layouts();
  for (int trial = 0; trial < 600; ++trial) {
    const std::int32_t height = std::int32_t(random() % 40);
    const std::int32_t width = std::int32_t(random() % 40) + (height > 0 ? 1 : 0);
    const std::uint32_t colours = std::vector<std::uint32_t>{1, 2, 3, 5, 16, 256}[random() % 6];
    const Picture picture = random_picture(random, width, height, colours);
    const std::size_t layout = std::size_t(trial) % options.size();
    expect_round_trip(picture, options[layout],
                      "trial " + std::to_string(trial) + ": " + std::to_string(width) + " x " +
                          std::to_string(height) + ", " + std::to_string(colours) +
                          " colours, layout " + std::to_string(layout));
    if (HasFatalFailure()) return;
  }
}

// Shapes where rows end inside spans and chains meet the picture's edges.
TEST(RoundTrip, NarrowAndFlatShapes) {
  std::mt19937 random(99);
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{
           {1, 1}, {1, 50}, {2, 40}, {50, 1}, {3, 3}, {1, 0}, {0, 0}, {200, 0}}) {
    for (const std::uint32_t colours : {1u, 2u, 4u}) {
      for (const EncodeOptions& options : layouts()) {
        expect_round_trip(random_picture(random, width, height, colours), options,
                          std::to_string(width) + " x " + std::to_string(height));
        if (HasFatalFailure()) return;
      }
    }
  }
}

// The largest picture the mask buffer takes: its sentinel is the buffer's last byte.
TEST(RoundTrip, LargestPicture) {
  std::mt19937 random(317);
  const Picture picture = random_picture(random, 491, 317, 6);
  EncodeOptions options;
  options.order = StreamOrder::ColourThenChain;
  options.gap_after_mask = 5;
  expect_round_trip(picture, options, "491 x 317");
}

// What the encoder writes for the picture of the four-by-three example, with its streams at
// the same offsets: the very same record.
TEST(Encoder, WritesTheExampleRecord) {
  Picture picture = blank_picture(4, 3);
  picture.indices = {0x10, 0x10, 0x20, 0x20, 0x20, 0x10, 0x30, 0x30, 0x30, 0x10, 0x10, 0x10};
  EncodeOptions options;
  options.gap_after_mask = 2;  // the mask stream takes 2 bytes, the chain stream 2
  options.gap_between = 2;
  const std::vector<std::uint8_t> record = encode_picture(picture, options);

  std::vector<std::uint8_t> expected = {0x00, 0x04, 0x00, 0x03, 0x00, 0x00,
                                        0x02, 0x10, 0x00, 0x00, 0x02, 0x14};
  expected.insert(expected.end(), picture.palette, picture.palette + PALETTE_SIZE);
  for (std::uint8_t byte : {0x01, 0x51, 0x00, 0x00, 0xBA, 0x00, 0x00, 0x00, 0x10, 0x20, 0x30}) {
    expected.push_back(byte);
  }
  EXPECT_EQ(record, expected);
}

// Vertical stripes: each stripe is one chain from the top row to the bottom, so the colour
// stream holds one byte per stripe.
TEST(Encoder, ChainsFollowStripesDown) {
  Picture picture = blank_picture(64, 48);
  for (std::size_t p = 0; p < picture.indices.size(); ++p) {
    picture.indices[p] = std::uint8_t((p % 64) / 8);
  }
  EncodeOptions options;
  options.order = StreamOrder::ChainThenColour;
  const std::vector<std::uint8_t> record = encode_picture(picture, options);
  const std::size_t colour_offset = read_be24(record.data() + 9);
  EXPECT_EQ(record.size() - colour_offset, 8u);

  options.chains = false;
  const std::vector<std::uint8_t> unchained = encode_picture(picture, options);
  EXPECT_EQ(unchained.size() - read_be24(unchained.data() + 9), 48u * 8u);
  expect_round_trip(picture, options, "stripes without chains");
}

// A picture ending in a run of span starts: the run may overshoot by any amount up to the
// longest run the code holds.
TEST(Encoder, OvershootingLastRun) {
  Picture picture = blank_picture(5, 2);
  picture.indices = {1, 1, 1, 2, 2, 2, 3, 4, 5, 6};  // ends in 4 span starts
  for (const std::uint32_t overshoot : {1u, 7u, 100000u, 0xFFFFFFFFu}) {
    EncodeOptions options;
    options.overshoot = overshoot;
    expect_round_trip(picture, options, "overshoot " + std::to_string(overshoot));
  }
  EncodeOptions options;
  options.overshoot = 0xFFFFFFFF;
  EXPECT_GT(encode_picture(picture, options).size(), encode_picture(picture).size());
}

}  // namespace
