#include "harness/round_trip_check.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "codec/decoder.h"
#include "harness/oracle_decoder.h"
#include "texts/error_texts.h"

namespace {

// Reads the case's bytes one at a time; past the end it gives zeros.
struct FuzzBytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  bool empty() const { return at >= size; }
  std::uint8_t next() { return at < size ? data[at++] : 0; }
  std::uint16_t next16() { return static_cast<std::uint16_t>(next() << 8 | next()); }
};

// The largest picture: one pixel fewer than the mask buffer, which also holds the sentinel.
constexpr std::int64_t MAX_PIXELS = static_cast<std::int64_t>(MASK_SIZE) - 1;

// Runs that a paint byte asks for are 1 to 64 pixels long.
constexpr std::uint8_t RUN_BITS = 0x3F;
constexpr std::uint8_t COPY_ABOVE = 0x80;  // copy the run from the row above
constexpr std::uint8_t LONG_RUN = 0x40;    // the run is a whole row long

constexpr std::uint8_t LARGE_SIZES = 0x40;
constexpr std::uint16_t SMALL_SIZE_LIMIT = 1023;

EncodeOptions read_options(FuzzBytes& in, std::uint8_t flags) {
  EncodeOptions o;
  o.chains = (flags & 0x01) == 0;
  o.order = (flags & 0x02) ? StreamOrder::ColourThenChain : StreamOrder::ChainThenColour;
  o.gap_after_mask = (flags & 0x04) ? in.next() % 9 : 0;
  o.gap_between = (flags & 0x08) ? in.next() % 9 : 0;
  o.gap_fill = (flags & 0x0C) ? in.next() : 0;
  o.header_byte4 = (flags & 0x10) ? in.next() : 0;
  o.header_byte8 = (flags & 0x10) ? in.next() : 0;
  o.overshoot = (flags & 0x20) ? in.next() : 0;
  return o;
}

}  // namespace

RoundTripCase round_trip_case(const std::uint8_t* data, std::size_t size) {
  FuzzBytes in{data, size};
  RoundTripCase c;
  c.options_flags = in.next();
  c.options = read_options(in, c.options_flags);

  Picture& p = c.picture;
  // Most cases are small, for speed; a flag lets the size take any 16-bit value.
  const std::uint16_t size_limit = (c.options_flags & LARGE_SIZES) ? 0xFFFF : SMALL_SIZE_LIMIT;
  p.width = in.next16() % (size_limit + 1);
  const std::int64_t max_height = p.width == 0 ? 0 : MAX_PIXELS / p.width;
  p.height =
      static_cast<std::int32_t>(std::min<std::int64_t>(in.next16() % (size_limit + 1), max_height));

  const std::uint8_t palette_seed = in.next();
  for (std::size_t k = 0; k < PALETTE_SIZE; ++k) {
    p.palette[k] = static_cast<std::uint8_t>(k * 37 + palette_seed);
  }

  const std::size_t n = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
  // A last run of span starts may end past the picture, but not past the mask buffer: that
  // would be a record outside the format.
  c.options.overshoot = std::min<std::uint32_t>(c.options.overshoot, MASK_SIZE - n);
  p.indices.assign(n, 0);
  std::size_t at = 0;
  while (at < n) {
    if (in.empty()) {  // the rest of the picture repeats the row above
      for (; at < n; ++at)
        p.indices[at] = at >= static_cast<std::size_t>(p.width) ? p.indices[at - p.width] : 0;
      break;
    }
    const std::uint8_t paint = in.next();
    std::size_t run =
        (paint & LONG_RUN) ? static_cast<std::size_t>(p.width) : (paint & RUN_BITS) + 1u;
    run = std::min(run, n - at);
    if ((paint & COPY_ABOVE) && at >= static_cast<std::size_t>(p.width)) {
      for (std::size_t k = 0; k < run; ++k, ++at) p.indices[at] = p.indices[at - p.width];
    } else {
      const std::uint8_t index = in.next();
      std::fill_n(p.indices.begin() + static_cast<std::ptrdiff_t>(at), run, index);
      at += run;
    }
  }
  return c;
}

std::string check_round_trip(const RoundTripCase& c) {
  const std::vector<std::uint8_t> record = encode_picture(c.picture, c.options);
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[record.size()]);
  std::memcpy(copy.get(), record.data(), record.size());

  static const std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[PIXELS_SIZE]);
  static const std::unique_ptr<std::uint8_t[]> mask(new std::uint8_t[MASK_SIZE]);
  RunState state;
  state.pixels = pixels.get();
  state.mask = mask.get();
  const Result<void> decoded = decode_picture(state, copy.get(), record.size());
  if (!decoded) {
    return std::string("the decoder refused an encoded picture: ") +
           skip_reason(decoded.error().code);
  }
  const Picture& p = c.picture;
  if (state.width != p.width || state.height != p.height) return "the size came back changed";
  if (std::memcmp(state.palette, p.palette, PALETTE_SIZE) != 0) {
    return "the palette came back changed";
  }
  if (!std::equal(p.indices.begin(), p.indices.end(), state.pixels)) {
    return "the pixels came back changed";
  }
  const OraclePicture oracle = decode_with_oracle(record.data(), record.size());
  if (!oracle.within_limits) {
    return std::string("the encoded record breaks a limit of the format: ") + oracle.broken_limit;
  }
  if (!std::equal(p.indices.begin(), p.indices.end(), oracle.pixels.begin(), oracle.pixels.end())) {
    return "the oracle reads the encoded record as another picture";
  }
  return "";
}
