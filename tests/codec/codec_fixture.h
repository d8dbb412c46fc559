// Helpers for the codec tests: hand-made records written bit by bit. The tests decode into
// RunBuffers (support/run_buffers.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/big_endian.h"
#include "base/run_state.h"
#include "codec/decoder.h"
#include "support/run_buffers.h"

// Bytes that hold the given bits, most significant bit first, the last byte padded with
// zeros. `bits` holds '0' and '1'; anything else (spaces) is skipped.
inline std::vector<std::uint8_t> bits_to_bytes(std::string_view bits) {
  std::vector<std::uint8_t> bytes;
  std::size_t count = 0;
  for (char c : bits) {
    if (c != '0' && c != '1') continue;
    if (count % 8 == 0) bytes.push_back(0);
    if (c == '1') bytes.back() |= std::uint8_t(0x80 >> (count % 8));
    ++count;
  }
  return bytes;
}

// A record put together by hand: the mask stream right behind the header, then the chain
// stream, then the colour stream, each starting on a new byte. The palette holds 2k at entry
// k's first byte and k at its second.
struct HandRecord {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::string_view mask_bits;
  std::string_view chain_bits;
  std::vector<std::uint8_t> colours;
};

inline std::vector<std::uint8_t> make_record(const HandRecord& hand) {
  std::vector<std::uint8_t> record(RECORD_HEADER_SIZE, 0);
  write_be16(record.data(), hand.width);
  write_be16(record.data() + 2, hand.height);
  for (std::size_t k = 0; k < 256; ++k) {
    record[12 + 2 * k] = std::uint8_t(2 * k);
    record[13 + 2 * k] = std::uint8_t(k);
  }
  const auto put_offset = [&record](std::size_t field) {
    write_be24(record.data() + field, static_cast<std::uint32_t>(record.size()));
  };
  const auto append = [&record](const std::vector<std::uint8_t>& bytes) {
    record.insert(record.end(), bytes.begin(), bytes.end());
  };
  append(bits_to_bytes(hand.mask_bits));
  put_offset(5);
  append(bits_to_bytes(hand.chain_bits));
  put_offset(9);
  append(hand.colours);
  return record;
}
