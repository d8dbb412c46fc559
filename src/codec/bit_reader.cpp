#include "codec/bit_reader.h"

namespace {

constexpr std::int32_t WORD_BITS = 32;
constexpr std::int32_t WORD_BYTES = 4;

std::uint32_t load_word(const BitReader& reader, std::int32_t offset) {
  std::uint32_t word = 0;
  for (std::int32_t k = 0; k < WORD_BYTES; ++k) {
    const auto at = static_cast<std::size_t>(offset) + static_cast<std::size_t>(k);
    word = (word << 8) | (at < reader.size ? reader.data[at] : 0u);
  }
  return word;
}

}  // namespace

void prime(BitReader& reader, const std::uint8_t* data, std::size_t size, std::int32_t start) {
  reader.data = data;
  reader.size = size;
  reader.used = 0;
  reader.word = load_word(reader, start);
  reader.position = start + WORD_BYTES;
}

std::uint32_t read_bits(BitReader& reader, std::int32_t count) {
  const std::int32_t end = reader.used + count;
  const std::uint32_t head = reader.word >> (WORD_BITS - count);

  if (end < WORD_BITS) {  // all bits in the current word
    reader.word <<= count;
    reader.used = end;
    return head;
  }
  if (end == WORD_BITS) {  // the rest of the current word; the next one is loaded at once
    reader.word = load_word(reader, reader.position);
    reader.position += WORD_BYTES;
    reader.used = 0;
    return head;
  }
  // The bits begin in the current word and end in the next one.
  const std::uint32_t next = load_word(reader, reader.position);
  const std::uint32_t value = head | (next >> (2 * WORD_BITS - end));
  reader.used = end - WORD_BITS;
  reader.word = next << reader.used;
  reader.position += WORD_BYTES;
  return value;
}

std::int64_t next_bit_offset(const BitReader& reader) {
  return (std::int64_t{reader.position} - WORD_BYTES) * 8 + reader.used;
}
