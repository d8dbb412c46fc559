// Decoding a record into a Picture, and encoding a Picture into a record that is checked to
// decode back to exactly it.
#pragma once

#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/run_state.h"
#include "codec/encoder.h"

// The decoder's two buffers and a run state that points at them. Throws std::bad_alloc when
// the heap can't give them.
struct DecodeSpace {
  DecodeBuffers buffers;
  RunState state;
  DecodeSpace() {
    if (!buffers.complete()) throw std::bad_alloc();
    buffers.lend_to(state);
  }
  DecodeSpace(const DecodeSpace&) = delete;
  DecodeSpace& operator=(const DecodeSpace&) = delete;
};

// Decodes `record` with the product's decoder, in the buffers of `state`.
[[nodiscard]] Result<void> decode_to_picture(RunState& state, std::span<const std::uint8_t> record,
                                             Picture& out);

[[nodiscard]] bool same_picture(const Picture& a, const Picture& b);

// What a picture decodes to, in a few bytes: its size and the CRC-32s of its palette and its
// pixels. The rebuilt archive is checked against these rather than against the pixels of every
// changed picture, which a whole archive of edits couldn't keep (962 pictures of 640 x 240 are
// 148 MB); each record was already checked pixel for pixel when it was encoded.
struct PictureDigest {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t palette_crc = 0;
  std::uint32_t indices_crc = 0;
  friend bool operator==(const PictureDigest&, const PictureDigest&) = default;
};
[[nodiscard]] PictureDigest digest_of(const Picture& picture);

// The record of `picture`, with the two header bytes that the decoder doesn't read taken from
// `original` (the record it replaces). NotReencoded, naming `name`, when it doesn't decode back
// to exactly `picture`.
[[nodiscard]] Result<std::vector<std::uint8_t>> reencode(const Picture& picture,
                                                         std::span<const std::uint8_t> original,
                                                         RunState& state, const std::string& name);
