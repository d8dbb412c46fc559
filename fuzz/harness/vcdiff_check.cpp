/*
 * Decodes VCDIFF deltas and uses that decoder to test the project's writer. The check turns its
 * input into a source, a list of operations per window and, alongside them, the target those
 * operations describe. It has the writer encode them, decodes the result over the same source,
 * then once more over a changed one. The decoder goes window by window, with separate cursors over
 * the data, instruction and address sections. Those cursors keep a failure flag that is never
 * cleared, so several reads can be followed by one test.
 */
#include "harness/vcdiff_check.h"

#include <zlib.h>

#include <algorithm>
#include <array>

#include "output/vcdiff.h"

namespace {

enum Type : std::uint8_t { NOOP = 0, ADD = 1, RUN = 2, COPY = 3 };

// One instruction of a table entry. A size of 0 means that the real size follows as an integer in
// the instruction section; mode matters to COPY alone.
struct Half {
  Type type = NOOP;
  std::uint8_t size = 0;
  std::uint8_t mode = 0;
};
// Up to two instructions packed in one opcode, carried out in this order; a single one leaves the
// second as NOOP.
struct Entry {
  Half first, second;
};

// The default code table, built as RFC 3284 section 5.6 lists it.
std::array<Entry, 256> default_code_table() {
  // An opcode is an index into this table, so the order of the loops is part of the format. They
  // fill 1 + 18 + 144 + 72 + 12 + 9 = 256 entries, exactly the array.
  std::array<Entry, 256> table{};
  std::size_t i = 0;
  table[i++] = {{RUN, 0, 0}, {}};
  for (int size = 0; size <= 17; ++size) table[i++] = {{ADD, std::uint8_t(size), 0}, {}};
  for (int mode = 0; mode <= 8; ++mode) {
    table[i++] = {{COPY, 0, std::uint8_t(mode)}, {}};
    for (int size = 4; size <= 18; ++size) {
      table[i++] = {{COPY, std::uint8_t(size), std::uint8_t(mode)}, {}};
    }
  }
  for (int mode = 0; mode <= 5; ++mode) {
    for (int add = 1; add <= 4; ++add) {
      for (int copy = 4; copy <= 6; ++copy) {
        // These pairs start at 163, after the 163 single instructions. ADD 2 with COPY 5 in mode 1
        // lands at 163 + 12 + 3 + 1 = 179.
        table[i++] = {{ADD, std::uint8_t(add), 0}, {COPY, std::uint8_t(copy), std::uint8_t(mode)}};
      }
    }
  }
  for (int mode = 6; mode <= 8; ++mode) {
    for (int add = 1; add <= 4; ++add) {
      table[i++] = {{ADD, std::uint8_t(add), 0}, {COPY, 4, std::uint8_t(mode)}};
    }
  }
  for (int mode = 0; mode <= 8; ++mode) {
    table[i++] = {{COPY, 4, std::uint8_t(mode)}, {ADD, 1, 0}};
  }
  return table;
}

// A cursor that doesn't run past its bytes: reading at the end sets bad and gives 0. Code that
// moves the position by hand has to test the remaining length first, or the subtraction in left()
// would wrap.
struct Reader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
  bool bad = false;

  std::uint8_t byte() {
    if (at >= bytes.size()) {
      bad = true;
      return 0;
    }
    return bytes[at++];
  }
  // Reads seven bits per byte, highest first, where a set top bit means that more follow: 0x81
  // 0x00 gives 1 * 128 + 0 = 128. The cap of ten bytes ends a run of continuation bits with a
  // failure.
  std::uint64_t integer() {
    std::uint64_t value = 0;
    for (int digits = 0; digits < 10; ++digits) {
      const std::uint8_t b = byte();
      if (bad) return 0;
      value = value << 7 | (b & 0x7F);
      if ((b & 0x80) == 0) return value;
    }
    bad = true;
    return 0;
  }
  bool left(std::size_t count) const { return !bad && bytes.size() - at >= count; }
};

// The largest window size a header may state, 4 GiB; anything above is refused before its
// instructions are run.
constexpr std::uint64_t LIMIT = std::uint64_t{1} << 32;

}  // namespace

// Each window is appended only after all its checks have passed, so on a fault the target holds
// the windows before the bad one. A delta of just a header gives an empty target.
std::string decode_vcdiff(std::span<const std::uint8_t> delta,
                          std::span<const std::uint8_t> source,
                          std::vector<std::uint8_t>& target) {
  static const std::array<Entry, 256> table = default_code_table();
  target.clear();
  Reader in{delta};
  // The fifth byte asked for here is the header indicator, which is read right after this test.
  if (!in.left(5) || in.byte() != 0xD6 || in.byte() != 0xC3 || in.byte() != 0xC4 ||
      in.byte() != 0) {
    return "no VCDIFF header";
  }
  const std::uint8_t header = in.byte();
  if ((header & 0x03) != 0) return "secondary compression or a code table of its own";
  if ((header & 0x04) != 0) {
    const std::uint64_t length = in.integer();
    if (!in.left(length)) return "application header cut short";
    in.at += length;
  }
  while (in.at < delta.size()) {
    const std::uint8_t indicator = in.byte();
    // Bit 0 takes the segment from the source, bit 1 from the target decoded so far, and bit 2
    // announces a checksum. The first two exclude each other.
    if ((indicator & ~0x07) != 0 || (indicator & 0x03) == 0x03) return "bad window indicator";
    std::vector<std::uint8_t> segment;
    if ((indicator & 0x03) != 0) {
      const std::uint64_t length = in.integer();
      const std::uint64_t position = in.integer();
      const std::size_t whole = (indicator & 0x01) != 0 ? source.size() : target.size();
      // Testing the position first keeps the subtraction from wrapping, and no sum is formed that
      // could overflow.
      if (in.bad || position > whole || length > whole - position) {
        return "segment outside its file";
      }
      const auto* from = (indicator & 0x01) != 0 ? source.data() : target.data();
      segment.assign(from + position, from + position + length);
    }
    const std::uint64_t delta_length = in.integer();
    // Taken after the delta length has been read, because that length counts everything behind
    // itself: the remaining header fields, the checksum if there is one, and the three sections.
    const std::size_t start = in.at;
    const std::uint64_t window = in.integer();
    const std::uint8_t delta_indicator = in.byte();
    const std::uint64_t data_length = in.integer();
    const std::uint64_t instruction_length = in.integer();
    const std::uint64_t address_length = in.integer();
    if (in.bad || window > LIMIT || delta_indicator != 0) return "bad window header";
    std::uint32_t expected = 0;
    if ((indicator & 0x04) != 0) {
      for (int i = 0; i < 4; ++i) expected = expected << 8 | in.byte();
    }
    if (!in.left(data_length) || !in.left(data_length + instruction_length) ||
        !in.left(data_length + instruction_length + address_length)) {
      return "sections cut short";
    }
    if (in.at + data_length + instruction_length + address_length - start != delta_length) {
      return "delta length doesn't match its sections";
    }
    Reader data{delta.subspan(in.at, data_length)};
    Reader instructions{delta.subspan(in.at + data_length, instruction_length)};
    Reader addresses{delta.subspan(in.at + data_length + instruction_length, address_length)};
    in.at += data_length + instruction_length + address_length;

    std::vector<std::uint8_t> out;  // the target window
    // Both address caches are declared inside the window loop, so every window starts with them
    // zeroed and decodes without the addresses of earlier ones.
    std::array<std::uint64_t, 4> near{};
    std::size_t next_slot = 0;
    std::array<std::uint64_t, 768> same{};
    while (instructions.at < instruction_length) {
      const Entry& entry = table[instructions.byte()];
      for (const Half& half : {entry.first, entry.second}) {
        if (half.type == NOOP) continue;
        std::uint64_t size = half.size;
        if (size == 0) size = instructions.integer();
        // The output never exceeds the window, since this test precedes every insertion, so the
        // subtraction can't wrap.
        if (instructions.bad || size > window - out.size()) return "instruction past the window";
        if (half.type == ADD) {
          if (!data.left(size)) return "data section cut short";
          out.insert(out.end(), data.bytes.begin() + data.at, data.bytes.begin() + data.at + size);
          data.at += size;
        } else if (half.type == RUN) {
          const std::uint8_t b = data.byte();
          if (data.bad) return "data section cut short";
          out.insert(out.end(), size, b);
        } else {
          // Addresses count through the segment and then through the output of this window, so
          // this is the first address not yet known.
          const std::uint64_t here = segment.size() + out.size();
          std::uint64_t address = 0;
          if (half.mode == 0) {
            address = addresses.integer();
          } else if (half.mode == 1) {
            // A distance larger than the current address wraps to a huge value, and a distance of
            // 0 gives the current address itself; the range test below refuses both.
            address = here - addresses.integer();
          } else if (half.mode < 6) {
            address = near[half.mode - 2] + addresses.integer();
          } else {
            // One byte picks a slot among the 256 of its mode. Address 800 is stored in slot 800 %
            // 768 = 32, reached by mode 6 with byte 32; address 600 needs mode 8 with byte 88.
            address = same[(half.mode - 6) * 256 + addresses.byte()];
          }
          if (addresses.bad || address >= here) return "copy from outside what is known";
          near[next_slot] = address;
          next_slot = (next_slot + 1) % near.size();
          same[address % same.size()] = address;
          // Goes byte by byte because a copy may run from the segment into the output, or read
          // bytes it has just written. With no segment and the output "ab", a copy of 4 from
          // address 0 appends "abab".
          for (std::uint64_t k = 0; k < size; ++k) {
            const std::uint64_t a = address + k;
            out.push_back(a < segment.size() ? segment[a] : out[a - segment.size()]);
          }
        }
      }
    }
    if (out.size() != window) return "window shorter than its header says";
    if (data.at != data_length || addresses.at != address_length) return "sections left over";
    if ((indicator & 0x04) != 0) {
      const auto sum = static_cast<std::uint32_t>(
          adler32(adler32(0, nullptr, 0), out.data(), static_cast<uInt>(out.size())));
      if (sum != expected) return "target window checksum mismatch";
    }
    target.insert(target.end(), out.begin(), out.end());
  }
  return {};
}

std::string check_vcdiff(const std::uint8_t* data, std::size_t size) {
  // The first bytes give the source's length, its bytes follow; then each instruction is
  // read from four bytes: its kind and size, and a position or a byte.
  Reader in{{data, size}};
  const std::size_t source_length = (std::size_t{in.byte()} << 8 | in.byte()) % 4096;
  std::vector<std::uint8_t> source(source_length);
  for (std::uint8_t& b : source) b = in.byte();
  std::vector<std::uint8_t> expected;
  std::vector<std::vector<DeltaOp>> windows(1);
  std::vector<std::uint32_t> sums;
  std::size_t window_start = 0;
  // It can't overflow: an Add stores as many bytes as it takes from the input, and a Run stores
  // one for the four it has read. It must not be resized, as the operations point into it.
  std::vector<std::uint8_t> pool(size + 1);  // the Add bytes, stable for the writer
  std::size_t pooled = 0;
  while (in.left(4) && expected.size() < VCDIFF_MAX_WINDOW) {
    const std::uint8_t kind = in.byte();
    const std::size_t length = 1 + (std::size_t{in.byte()} << 8 | in.byte()) % 600;
    const std::uint8_t value = in.byte();
    DeltaOp op;
    // A window is closed only once it has produced bytes, so no empty window can stand between two
    // others.
    if ((kind & 0x80) != 0 && expected.size() > window_start) {
      // A new window from here on.
      sums.push_back(static_cast<std::uint32_t>(
          adler32(adler32(0, nullptr, 0), expected.data() + window_start,
                  static_cast<uInt>(expected.size() - window_start))));
      windows.emplace_back();
      window_start = expected.size();
    }
    switch (kind % 3) {
      case 0: {
        const std::size_t n = std::min(length, size - in.at);
        if (n == 0) continue;
        op = {DeltaKind::Add, static_cast<std::uint32_t>(n), 0, pool.data() + pooled};
        std::copy_n(data + in.at, n, pool.data() + pooled);
        expected.insert(expected.end(), data + in.at, data + in.at + n);
        in.at += n;
        pooled += n;
        break;
      }
      case 1:
        pool[pooled] = value;
        op = {DeltaKind::Run, static_cast<std::uint32_t>(length), 0, pool.data() + pooled++};
        expected.insert(expected.end(), length, value);
        break;
      default: {
        if (source.empty()) continue;
        const std::size_t n = std::min(length, source.size());
        // The modulus keeps the whole copy inside the source. With 100 source bytes and n = 30 it
        // is 71; value 1 and kind 2 give 979 % 71 = 56, and 56 + 30 stays within 100.
        const std::size_t from = (std::size_t{value} * 977 + kind) % (source.size() - n + 1);
        op = {DeltaKind::Copy, static_cast<std::uint32_t>(n), static_cast<std::int64_t>(from),
              nullptr};
        expected.insert(expected.end(), source.begin() + from, source.begin() + from + n);
        break;
      }
    }
    windows.back().push_back(op);
  }
  // The last window is empty when there were no operations, or when the one that opened it was
  // skipped. The checksum pushed next then has no window, and the write loop, which counts
  // windows, doesn't reach it.
  if (windows.back().empty()) windows.pop_back();
  sums.push_back(static_cast<std::uint32_t>(
      adler32(adler32(0, nullptr, 0), expected.data() + window_start,
              static_cast<uInt>(expected.size() - window_start))));

  std::vector<std::uint8_t> delta;
  ByteSink sink{[](void* context, const void* bytes, std::size_t count) {
                  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
                  const auto* b = static_cast<const std::uint8_t*>(bytes);
                  out->insert(out->end(), b, b + count);
                  return true;
                },
                &delta, false};
  write_vcdiff_header(sink);
  VcdiffScratch scratch;
  for (std::size_t w = 0; w < windows.size(); ++w) {
    write_vcdiff_window(sink, windows[w], sums[w], scratch);
  }
  std::vector<std::uint8_t> decoded;
  if (std::string fault = decode_vcdiff(delta, source, decoded); !fault.empty()) {
    return "the writer's delta doesn't decode: " + fault;
  }
  if (decoded != expected) return "the delta decodes to another target";
  if (!expected.empty()) {
    // Another source: a window that copies gives other bytes, and its checksum says so.
    std::vector<std::uint8_t> other = source;
    for (std::uint8_t& b : other) b = static_cast<std::uint8_t>(b + 1);
    std::vector<std::uint8_t> wrong;
    const std::string fault = decode_vcdiff(delta, other, wrong);
    // A fault passes, and so does an unchanged target, which is what Adds and Runs alone give,
    // since they don't read the source.
    if (fault.empty() && wrong != expected) return "a wrong source went unnoticed";
  }
  return {};
}
