// The fast decoder against the reference decoder: on encoded pictures, on damaged copies of
// their records and on records of random bytes, both must give the same refusal, or the same
// size, palette, pixels and markers, and must leave the rest of both buffers alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/big_endian.h"
#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/reference_decoder.h"
#include "codec/span_chain_format.h"
#include "codec_fixture.h"
#include "texts/error_texts.h"

namespace {

// Decodes `record` with both decoders, each into buffers of the run's sizes holding the same
// canary bytes, and checks that they agree. Returns the refusal, so a test can see what it
// covered.
std::optional<ErrorCode> expect_same_decoding(const std::vector<std::uint8_t>& record) {
  RunBuffers fast;
  RunBuffers reference;
  // Each from a copy of exactly the record, so that a read past it is a read past a heap block.
  const std::vector<std::uint8_t> fast_copy(record);
  const std::vector<std::uint8_t> reference_copy(record);
  const std::optional<ErrorCode> fast_error =
      failure_code(decode_picture(fast.state, fast_copy.data(), fast_copy.size()));
  const std::optional<ErrorCode> reference_error = failure_code(
      decode_picture_reference(reference.state, reference_copy.data(), reference_copy.size()));
  EXPECT_EQ(fast_error, reference_error);
  EXPECT_EQ(fast.state.width, reference.state.width);
  EXPECT_EQ(fast.state.height, reference.state.height);
  if (fast_error != std::nullopt || reference_error != std::nullopt) {
    return reference_error;  // a refused record leaves no picture to compare
  }
  EXPECT_EQ(std::memcmp(fast.state.palette, reference.state.palette, PALETTE_SIZE), 0);
  // Pixels 0 to N - 1 and markers 0 to N are the result; every byte behind them must be left
  // as it was by both.
  const std::size_t n = std::size_t(reference.state.width) * std::size_t(reference.state.height);
  const auto first_difference = [](const std::vector<std::uint8_t>& a,
                                   const std::vector<std::uint8_t>& b) {
    return std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin();
  };
  const std::vector<std::uint8_t> fast_pixels = fast.all_pixels();
  const std::vector<std::uint8_t> reference_pixels = reference.all_pixels();
  EXPECT_EQ(fast_pixels, reference_pixels)
      << "first differing pixel " << first_difference(fast_pixels, reference_pixels) << " of " << n;
  const std::vector<std::uint8_t> fast_mask = fast.all_markers();
  const std::vector<std::uint8_t> reference_mask = reference.all_markers();
  EXPECT_EQ(fast_mask, reference_mask)
      << "first differing marker " << first_difference(fast_mask, reference_mask) << " of " << n;
  return std::nullopt;
}

// A picture with a mix of what decoders find hard: flat areas that give long spans and long
// chains, dithering that gives one-pixel spans, spans across row ends, and noise.
Picture random_picture(std::mt19937& random) {
  Picture picture;
  switch (random() % 8) {
    case 0:  // tiny
      picture.width = std::int32_t(random() % 4);
      picture.height = std::int32_t(random() % 4);
      break;
    case 1:  // one row or one column
      picture.width = random() % 2 ? 1 : std::int32_t(1 + random() % 300);
      picture.height = picture.width == 1 ? std::int32_t(1 + random() % 300) : 1;
      break;
    case 2:  // the most pixels the mask buffer allows
      picture.width = 491;
      picture.height = 317;
      break;
    default:
      picture.width = std::int32_t(1 + random() % 80);
      picture.height = std::int32_t(random() % 60);
      break;
  }
  if (picture.width == 0) picture.height = 0;
  for (auto& byte : picture.palette) byte = std::uint8_t(random());
  picture.indices.assign(std::size_t(picture.width) * std::size_t(picture.height), 0);
  const std::uint32_t colours = 1 + random() % (random() % 2 ? 4 : 256);
  const std::uint32_t style = random() % 3;
  for (std::size_t i = 0; i < picture.indices.size(); ++i) {
    const auto x = std::uint32_t(i % std::size_t(picture.width));
    const auto y = std::uint32_t(i / std::size_t(picture.width));
    std::uint32_t index = 0;
    if (style == 0) index = (x / 7 + y / 5) % colours;            // flat blocks
    if (style == 1) index = ((x + y) % 2 + x / 3 + y) % colours;  // dithering
    if (style == 2) index = random() % colours;                   // noise
    picture.indices[i] = std::uint8_t(index);
  }
  return picture;
}

EncodeOptions random_options(std::mt19937& random) {
  EncodeOptions options;
  options.chains = random() % 4 != 0;
  options.order = random() % 2 ? StreamOrder::ChainThenColour : StreamOrder::ColourThenChain;
  options.gap_after_mask = random() % 3 == 0 ? random() % 9 : 0;
  options.gap_between = random() % 3 == 0 ? random() % 9 : 0;
  options.gap_fill = std::uint8_t(random());
  options.header_byte4 = std::uint8_t(random());
  options.header_byte8 = std::uint8_t(random());
  options.overshoot = random() % 3 == 0 ? random() % 40 : 0;
  return options;
}

// One kind of damage, chosen at random.
void mutate(std::mt19937& random, std::vector<std::uint8_t>& record) {
  const auto anywhere = [&] { return std::size_t(random() % record.size()); };
  switch (random() % 8) {
    case 0:  // a few bits flipped
      for (std::uint32_t k = 1 + random() % 4; k > 0; --k) {
        record[anywhere()] ^= std::uint8_t(1u << (random() % 8));
      }
      break;
    case 1:  // bytes overwritten
      for (std::uint32_t k = 1 + random() % 8; k > 0; --k)
        record[anywhere()] = std::uint8_t(random());
      break;
    case 2:  // cut short, anywhere from the header on
      record.resize(random() % (record.size() + 1));
      break;
    case 3:  // another size
      write_be16(record.data() + (random() % 2 ? WIDTH_OFFSET : HEIGHT_OFFSET),
                 random() % 2 ? random() % 700 : random());
      break;
    case 4:  // a stream moved, possibly past the end
      write_be24(record.data() + (random() % 2 ? CHAIN_OFFSET_FIELD : COLOUR_OFFSET_FIELD),
                 std::uint32_t(random() % (record.size() + 64)));
      break;
    case 5: {  // a run of one bits in the mask stream: long run-length prefixes
      const std::size_t at = MASK_STREAM_OFFSET + random() % 16;
      for (std::size_t k = at; k < std::min(record.size(), at + 1 + random() % 6); ++k) {
        record[k] = 0xFF;
      }
      break;
    }
    case 6:  // chain bits set: chains that wander off the picture
      for (std::size_t k = read_be24(record.data() + CHAIN_OFFSET_FIELD), end = k + random() % 32;
           k < std::min(end, record.size()); ++k) {
        record[k] |= std::uint8_t(random());
      }
      break;
    default:  // bytes appended
      for (std::uint32_t k = random() % 16; k > 0; --k) record.push_back(std::uint8_t(random()));
      break;
  }
}

TEST(DecoderDifferential, EncodedPicturesDecodeAlike) {
  std::mt19937 random(20261222);
  for (int picture_number = 0; picture_number < 400; ++picture_number) {
    SCOPED_TRACE("picture " + std::to_string(picture_number));
    const Picture picture = random_picture(random);
    const std::vector<std::uint8_t> record = encode_picture(picture, random_options(random));
    ASSERT_EQ(expect_same_decoding(record), std::nullopt);
    if (HasFailure()) return;
  }
}

TEST(DecoderDifferential, DamagedRecordsDecodeOrAreRefusedAlike) {
  std::mt19937 random(7);
  std::map<std::optional<ErrorCode>, int> outcomes;
  for (int picture_number = 0; picture_number < 300; ++picture_number) {
    const Picture picture = random_picture(random);
    const std::vector<std::uint8_t> record = encode_picture(picture, random_options(random));
    for (int damage = 0; damage < 20; ++damage) {
      SCOPED_TRACE("picture " + std::to_string(picture_number) + " damage " +
                   std::to_string(damage));
      std::vector<std::uint8_t> damaged = record;
      for (std::uint32_t k = 1 + random() % 2; k > 0 && damaged.size() >= 12; --k) {
        mutate(random, damaged);
      }
      if (damaged.size() < 12) continue;
      ++outcomes[expect_same_decoding(damaged)];
      if (HasFailure()) return;
    }
  }
  // The damage reached every way of ending.
  for (const std::optional<ErrorCode> error : std::initializer_list<std::optional<ErrorCode>>{
           std::nullopt, ErrorCode::RecordTruncated, ErrorCode::PictureTooLarge,
           ErrorCode::ZeroWidth, ErrorCode::BadRunLength}) {
    EXPECT_GT(outcomes[error], 0) << (error ? skip_reason(*error) : "decoded");
  }
}

TEST(DecoderDifferential, RandomRecordsDecodeOrAreRefusedAlike) {
  std::mt19937 random(99);
  for (int record_number = 0; record_number < 3000; ++record_number) {
    SCOPED_TRACE("record " + std::to_string(record_number));
    std::vector<std::uint8_t> record(random() % 20 == 0 ? random() % RECORD_HEADER_SIZE
                                                        : RECORD_HEADER_SIZE + random() % 2000);
    // Some byte streams with few one bits, some with many.
    const std::uint32_t density = random() % 3;
    for (auto& byte : record) {
      byte = std::uint8_t(random());
      if (density == 1) byte &= std::uint8_t(random());
      if (density == 2) byte |= std::uint8_t(random());
    }
    if (record.size() >= 12) {
      write_be16(record.data() + WIDTH_OFFSET, random() % 50);
      write_be16(record.data() + HEIGHT_OFFSET, random() % 40);
      write_be24(record.data() + CHAIN_OFFSET_FIELD,
                 std::uint32_t(random() % (record.size() + 32)));
      write_be24(record.data() + COLOUR_OFFSET_FIELD,
                 std::uint32_t(random() % (record.size() + 32)));
    }
    expect_same_decoding(record);
    if (HasFailure()) return;
  }
}

}  // namespace
