// Records the decoder refuses, and damaged records it still decodes without leaving its
// buffers.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/big_endian.h"
#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec_fixture.h"
#include "texts/error_texts.h"

namespace {

std::vector<std::uint8_t> header_only(std::uint16_t width, std::uint16_t height) {
  return make_record({width, height, "", "", {}});
}

struct Refusal {
  std::string name;
  std::vector<std::uint8_t> record;
  std::optional<ErrorCode> error;
};

class RefusedRecord : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedRecord, GivesItsReasonAndNoPicture) {
  RunBuffers buffers;
  buffers.state.width = 9;
  buffers.state.height = 9;
  EXPECT_EQ(buffers.decode(GetParam().record), GetParam().error);
  EXPECT_EQ(buffers.state.width, 0);
  EXPECT_EQ(buffers.state.height, 0);
}

std::vector<std::uint8_t> without_last_byte(std::vector<std::uint8_t> record) {
  record.pop_back();
  return record;
}

std::vector<std::uint8_t> cut_to(std::vector<std::uint8_t> record, std::size_t size) {
  record.resize(size);
  return record;
}

std::vector<std::uint8_t> with_offset(std::vector<std::uint8_t> record, std::size_t field,
                                      std::uint32_t offset) {
  write_be24(record.data() + field, offset);
  return record;
}

// 8 x 1, every pixel a span: 6 mask bits, and exactly one byte of chain bits.
const HandRecord EIGHT_SPANS{8, 1, "11 0 001", "00000000", {1, 2, 3, 4, 5, 6, 7, 8}};

std::vector<Refusal> refusals() {
  const std::vector<std::uint8_t> header = header_only(1, 1);
  const std::vector<std::uint8_t> eight = make_record(EIGHT_SPANS);
  const std::string ones31 = std::string(31, '1') + "0" + std::string(32, '0');
  return {
      {"Empty", {}, ErrorCode::RecordTruncated},
      {"ShorterThanHeader", {header.begin(), header.end() - 1}, ErrorCode::RecordTruncated},
      {"MaskBufferFull", header_only(512, 304), ErrorCode::PictureTooLarge},
      {"Largest", header_only(0xFFFF, 0xFFFF), ErrorCode::PictureTooLarge},
      {"ZeroWidth", header_only(0, 5), ErrorCode::ZeroWidth},
      {"PrefixOf31Ones", make_record({2, 2, ones31, "0000", {1, 2, 3, 4}}),
       ErrorCode::BadRunLength},
      {"PrefixPastTheEnd", make_record({2, 2, std::string(16, '1'), "", {}}),
       ErrorCode::RecordTruncated},
      {"NoMaskStream", header, ErrorCode::RecordTruncated},
      {"MaskDigitsCut", make_record({255, 255, "11111111 0", "", {}}), ErrorCode::RecordTruncated},
      {"ChainCut", cut_to(with_offset(eight, 9, 12), 525), ErrorCode::RecordTruncated},
      {"ChainPastTheEnd", with_offset(eight, 5, 600), ErrorCode::RecordTruncated},
      {"ColourCut", without_last_byte(eight), ErrorCode::RecordTruncated},
      {"ColourPastTheEnd", with_offset(eight, 9, std::uint32_t(eight.size())),
       ErrorCode::RecordTruncated},
  };
}

INSTANTIATE_TEST_SUITE_P(Records, RefusedRecord, ::testing::ValuesIn(refusals()),
                         [](const auto& info) { return info.param.name; });

TEST(RefusalReason, NamesEachReason) {
  EXPECT_STREQ(skip_reason(ErrorCode::RecordTruncated), "picture record is truncated");
  EXPECT_STREQ(skip_reason(ErrorCode::PictureTooLarge), "picture is too large");
  EXPECT_STREQ(skip_reason(ErrorCode::ZeroWidth), "picture has zero width");
  EXPECT_STREQ(skip_reason(ErrorCode::BadRunLength), "bad run length code");
}

// The bits past the last one used, and the word the reader loads ahead, may lie past the
// record's end.
TEST(DecodeImage, LastUsedBitMayBeTheRecordsLastBit) {
  std::vector<std::uint8_t> record = make_record(EIGHT_SPANS);
  // Move the colour bytes in front of the chain stream, so that the chain byte is the last.
  const std::uint8_t chain_byte = record[525];
  record.resize(525);
  record.insert(record.end(), EIGHT_SPANS.colours.begin(), EIGHT_SPANS.colours.end());
  record.push_back(chain_byte);
  record = with_offset(with_offset(record, 9, 525), 5, 533);

  RunBuffers buffers;
  ASSERT_EQ(buffers.decode(record), std::nullopt);
  EXPECT_EQ(buffers.picture(), EIGHT_SPANS.colours);
  EXPECT_EQ(buffers.decode_prefix(record, record.size() - 1), ErrorCode::RecordTruncated);
}

TEST(DecodeImage, ChainWordLoadedAheadPastTheEnd) {
  // 32 x 1, every pixel a span (run 32): 32 chain bits fill one word exactly, so reading the
  // last of them loads the word behind the record.
  std::vector<std::uint8_t> colours(32, 7);
  std::vector<std::uint8_t> record = make_record({32, 1, "1111 0 00001", "", {}});
  record = with_offset(record, 9, std::uint32_t(record.size()));
  record.insert(record.end(), colours.begin(), colours.end());
  record = with_offset(record, 5, std::uint32_t(record.size()));
  record.insert(record.end(), 4, 0x00);

  RunBuffers buffers;
  ASSERT_EQ(buffers.decode(record), std::nullopt);
  EXPECT_EQ(buffers.picture(), colours);
}

TEST(DecodeImage, HeightZeroNeedsNoStreams) {
  RunBuffers buffers;  // both offsets far past the end
  const std::vector<std::uint8_t> record =
      with_offset(with_offset(header_only(300, 0), 5, 0xFFFFFF), 9, 0xFFFFFF);
  EXPECT_EQ(buffers.decode(record), std::nullopt);
}

// Random damage to records: every decode ends, and whatever it decides, it writes nothing past
// pixel N - 1 or mask index N.
TEST(DecodeImage, DamagedRecordsStayInsideThePicture) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 3000; ++trial) {
    Picture picture;
    picture.width = std::int32_t(random() % 24);
    picture.height = std::int32_t(random() % 24);
    picture.indices.resize(std::size_t(picture.width) * std::size_t(picture.height));
    for (auto& index : picture.indices) index = std::uint8_t(random() % 3);
    std::vector<std::uint8_t> record = encode_picture(picture);

    const int damage = int(random() % 4);
    if (damage == 0 || record.size() <= RECORD_HEADER_SIZE) {
      // Noise over the streams and the header's offsets.
      for (std::size_t k = 4; k < record.size(); k += 1 + random() % 16) {
        record[k] = std::uint8_t(random());
      }
      record.resize(record.size() + random() % 8, std::uint8_t(random()));
    } else if (damage == 1) {
      record[RECORD_HEADER_SIZE + random() % (record.size() - RECORD_HEADER_SIZE)] ^=
          std::uint8_t(1u << (random() % 8));
    } else if (damage == 2) {
      record.resize(RECORD_HEADER_SIZE + random() % (record.size() - RECORD_HEADER_SIZE));
    } else {
      record[0] = std::uint8_t(random() % 2);  // a different shape over the same streams
      record[1] = std::uint8_t(random());
      record[3] = std::uint8_t(random());
    }

    RunBuffers buffers;
    const std::size_t width = std::size_t(record[0]) << 8 | record[1];
    const std::size_t height = std::size_t(record[2]) << 8 | record[3];
    const std::size_t n = width * height;
    const std::optional<ErrorCode> error = buffers.decode(record);
    if (n + 1 > MASK_SIZE) {
      EXPECT_EQ(error, ErrorCode::PictureTooLarge);
      continue;
    }
    ASSERT_EQ(buffers.pixels[n], CANARY) << "trial " << trial;
    ASSERT_EQ(buffers.mask[n + 1], CANARY) << "trial " << trial;
    if (error == std::nullopt) {
      ASSERT_EQ(buffers.mask[n], 0xFF) << "trial " << trial;
    }
  }
}

}  // namespace
