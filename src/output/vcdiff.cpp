/*
 * Turns a target described as adds, runs and copies into VCDIFF windows. A stretch waits first in
 * `held`, where it can still grow, then as an instruction in `pending`, where it can still share
 * an opcode with the next one. Added bytes, opcodes and addresses gather in separate vectors, and
 * the window's head is made last because it states their lengths. The calls go begin, the
 * stretches in target order, finish, then write.
 */
#include "output/vcdiff.h"

#include <algorithm>
#include <array>

namespace {

// The header: the magic "VCD" with its high bits set, version 0, no indicator bits.
constexpr std::array<std::uint8_t, 5> FILE_HEADER{0xD6, 0xC3, 0xC4, 0x00, 0x00};

// The window indicator's bits.
constexpr std::uint8_t VCD_SOURCE = 0x01;
constexpr std::uint8_t VCD_ADLER32 = 0x04;

// The instruction types, and the address cache of the default code table.
enum Type : int { ADD = 1, RUN = 2, COPY = 3 };
constexpr int NEAR_SLOTS = 4;
constexpr int SAME_BLOCKS = 3;
constexpr int MODE_HERE = 1;
constexpr int FIRST_NEAR_MODE = 2;
// Modes 2 to 5 name a near slot and 6 to 8 a block of `same`; mode 0 is the address itself.
constexpr int FIRST_SAME_MODE = FIRST_NEAR_MODE + NEAR_SLOTS;

// The default code table's opcodes.
constexpr int OP_RUN = 0;
constexpr int OP_ADD = 1;  // ADD of size 0 (the size follows); 1 + s for s in 1..17
constexpr int ADD_TABLE_MAX = 17;
// Each mode has 16 opcodes, one with the size following and 15 for sizes 4 to 18, so nine modes
// fill 19 to 162.
constexpr int OP_COPY = 19;  // + 16 * mode; + s - 3 for s in 4..18
constexpr int COPY_TABLE_MIN = 4;
constexpr int COPY_TABLE_MAX = 18;
constexpr int OP_ADD_COPY = 163;       // ADD 1-4 then COPY 4-6, modes 0-5
constexpr int OP_ADD_COPY_SAME = 235;  // ADD 1-4 then COPY 4, modes 6-8
constexpr int OP_COPY_ADD = 247;       // COPY 4 then ADD 1, modes 0-8

// Base 128, highest digit first, with the high bit set on all bytes but the last: 300 is 2 * 128 +
// 44, so 0x82 0x2C. The digits come out lowest first, hence the buffer; ten of them hold 64 bits.
// Zero still takes one byte.
void put_integer(std::vector<std::uint8_t>& out, std::uint64_t value) {
  std::array<std::uint8_t, 10> digits{};
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 1) out.push_back(static_cast<std::uint8_t>(digits[--count] | 0x80));
  out.push_back(digits[0]);
}

// Must agree with put_integer, because the delta length is computed from it before the numbers are
// written: 127 takes 1 byte, 128 takes 2.
std::size_t integer_size(std::uint64_t value) {
  std::size_t size = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++size;
  }
  return size;
}

// Writes the cheapest form of `address` (a copy at `here` of the window's address space) into
// the window's addresses and returns its mode; then the cache remembers it.
int put_address(VcdiffWindow& w, std::uint64_t address, std::uint64_t here) {
  // The slot gives both block and byte: address 1400 has slot 632, so a hit there is mode 8 with
  // the single byte 120.
  const std::size_t slot = address % w.same.size();
  int mode = 0;
  if (w.same[slot] == address) {
    mode = FIRST_SAME_MODE + static_cast<int>(slot / 256);
    w.addresses.push_back(static_cast<std::uint8_t>(slot % 256));
  } else {
    std::uint64_t value = address;
    // Needs `address` not to lie past `here`, or the unsigned difference wraps. Ties keep the
    // earlier form.
    if (integer_size(here - address) < integer_size(value)) {
      mode = MODE_HERE;
      value = here - address;
    }
    for (int i = 0; i < NEAR_SLOTS; ++i) {
      const std::uint64_t near = w.near[static_cast<std::size_t>(i)];
      // A near address only helps forwards; one beyond `address` would wrap the subtraction.
      if (near <= address && integer_size(address - near) < integer_size(value)) {
        mode = FIRST_NEAR_MODE + i;
        value = address - near;
      }
    }
    put_integer(w.addresses, value);
  }
  // The cache changes after a `same` hit too, because a decoder makes the same updates after each
  // copy and later modes rely on both sides agreeing.
  w.near[static_cast<std::size_t>(w.next_near)] = address;
  w.next_near = (w.next_near + 1) % NEAR_SLOTS;
  w.same[slot] = address;
  return mode;
}

// The header spells these sizes as plain numbers; the mode arithmetic here relies on them
// matching.
static_assert(sizeof(VcdiffWindow::near) == NEAR_SLOTS * sizeof(std::uint64_t));
static_assert(sizeof(VcdiffWindow::same) == SAME_BLOCKS * 256 * sizeof(std::uint64_t));

using Instruction = VcdiffWindow::Instruction;

void put_single(std::vector<std::uint8_t>& out, const Instruction& i) {
  if (i.type == RUN) {
    out.push_back(OP_RUN);
    put_integer(out, i.size);
  } else if (i.type == ADD) {
    if (i.size <= ADD_TABLE_MAX) {
      out.push_back(static_cast<std::uint8_t>(OP_ADD + i.size));
    } else {
      out.push_back(OP_ADD);
      put_integer(out, i.size);
    }
  } else {
    // For mode 2 this is 51: size 10 becomes opcode 58, while size 19 becomes 51 followed by the
    // size.
    const int first = OP_COPY + 16 * i.mode;
    if (i.size >= COPY_TABLE_MIN && i.size <= COPY_TABLE_MAX) {
      out.push_back(static_cast<std::uint8_t>(first + static_cast<int>(i.size) - 3));
    } else {
      out.push_back(static_cast<std::uint8_t>(first));
      put_integer(out, i.size);
    }
  }
}

// The opcode of `first` and `second` as one, or -1 when the table has no such pair.
int pair_opcode(const Instruction& first, const Instruction& second) {
  if (first.type == ADD && first.size >= 1 && first.size <= 4 && second.type == COPY) {
    const int add = static_cast<int>(first.size) - 1;
    if (second.mode < FIRST_SAME_MODE && second.size >= 4 && second.size <= 6) {
      // Twelve opcodes per mode, four add sizes by three copy sizes: ADD 2 then COPY 5 in mode 3
      // is 163 + 36 + 3 + 1 = 203.
      return OP_ADD_COPY + second.mode * 12 + add * 3 + static_cast<int>(second.size) - 4;
    }
    if (second.mode >= FIRST_SAME_MODE && second.size == 4) {
      return OP_ADD_COPY_SAME + (second.mode - FIRST_SAME_MODE) * 4 + add;
    }
  }
  if (first.type == COPY && first.size == 4 && second.type == ADD && second.size == 1) {
    return OP_COPY_ADD + first.mode;
  }
  return -1;
}

// Has to admit each first half that pair_opcode accepts, or that pair is never found; one admitted
// needlessly merely waits for the next instruction.
bool may_begin_pair(const Instruction& i) {
  return (i.type == ADD && i.size <= 4) || (i.type == COPY && i.size == 4);
}

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

void write_vcdiff_header(ByteSink& sink) {
  sink_write(sink, FILE_HEADER.data(), FILE_HEADER.size());
}

void begin_vcdiff_window(VcdiffWindow& w, std::int64_t segment_at, std::int64_t segment_length) {
  w.head.clear();
  w.data.clear();
  w.instructions.clear();
  w.addresses.clear();
  w.segment_at = segment_length > 0 ? segment_at : -1;
  w.segment_length = segment_length > 0 ? static_cast<std::uint64_t>(segment_length) : 0;
  w.target_length = 0;
  // A decoder starts each window with a zeroed cache, so addresses must not refer to an earlier
  // window's.
  w.near.fill(0);
  w.next_near = 0;
  w.same.fill(0);
  w.held = {};
  w.pending = {};
}

namespace {

// Puts instruction `now`: paired with the pending one where the code table has the pair; held
// as the pending one where it may begin a pair.
void put_instruction(VcdiffWindow& w, const Instruction& now) {
  if (w.pending.type != 0) {
    const Instruction pending = w.pending;
    w.pending = {};
    const int pair = pair_opcode(pending, now);
    if (pair >= 0) {
      // Both sizes are in the opcode, so nothing follows it, and `now` is used up and can't begin
      // another pair.
      w.instructions.push_back(static_cast<std::uint8_t>(pair));
      return;
    }
    put_single(w.instructions, pending);
  }
  if (may_begin_pair(now)) {
    w.pending = now;
  } else {
    put_single(w.instructions, now);
  }
}

// Makes the held stretch an instruction; its bytes, if any, are in the data section already.
void put_held(VcdiffWindow& w) {
  const DeltaOp& op = w.held;
  if (op.size == 0) return;
  Instruction now{0, op.size, 0};
  switch (op.kind) {
    case DeltaKind::Add:
      now.type = ADD;
      break;
    case DeltaKind::Run:
      now.type = RUN;
      break;
    case DeltaKind::Copy:
      now.type = COPY;
      // Addresses count from the segment's start, with the target following the segment. With a
      // segment at 1000 of length 500 and 40 target bytes made, a copy from 1200 has address 200
      // and `here` 540. `target_length` must therefore grow only afterwards.
      now.mode = put_address(w, static_cast<std::uint64_t>(op.from - w.segment_at),
                             w.segment_length + w.target_length);
      break;
  }
  put_instruction(w, now);
  w.target_length += op.size;
  w.held = {};
}

}  // namespace

void vcdiff_add(VcdiffWindow& w, const std::uint8_t* bytes, std::uint32_t size) {
  // A held run or copy goes out first; a held add just grows, its bytes joining the data section
  // at once.
  if (w.held.size != 0 && w.held.kind != DeltaKind::Add) put_held(w);
  w.data.insert(w.data.end(), bytes, bytes + size);
  w.held.kind = DeltaKind::Add;
  w.held.size += size;
}

void vcdiff_run(VcdiffWindow& w, std::uint8_t byte, std::uint32_t size) {
  put_held(w);
  w.held = {DeltaKind::Run, size, 0, nullptr};
  w.data.push_back(byte);
}

void vcdiff_copy(VcdiffWindow& w, std::int64_t from, std::uint32_t size) {
  // A copy from 100 of size 20 followed by one from 120 of size 5 becomes one copy of 25, with one
  // address.
  if (w.held.size != 0 && w.held.kind == DeltaKind::Copy && w.held.from + w.held.size == from) {
    w.held.size += size;
    return;
  }
  put_held(w);
  w.held = {DeltaKind::Copy, size, from, nullptr};
}

void finish_vcdiff_window(VcdiffWindow& w, std::uint32_t adler32) {
  // The held stretch may itself become the pending instruction, so it goes first; only after both
  // are the section lengths final.
  put_held(w);
  if (w.pending.type != 0) put_single(w.instructions, w.pending);
  w.pending = {};
  std::vector<std::uint8_t>& head = w.head;
  head.clear();
  head.push_back(static_cast<std::uint8_t>((w.segment_at < 0 ? 0 : VCD_SOURCE) | VCD_ADLER32));
  if (w.segment_at >= 0) {
    put_integer(head, w.segment_length);
    put_integer(head, static_cast<std::uint64_t>(w.segment_at));
  }
  // Counts everything after this number itself, including the indicator byte and the 4 checksum
  // bytes. For a lone 10-byte add: five one-byte fields, 4, 10 data bytes and 1 opcode make 20.
  const std::size_t delta_length = integer_size(w.target_length) + 1 + integer_size(w.data.size()) +
                                   integer_size(w.instructions.size()) +
                                   integer_size(w.addresses.size()) + 4 + w.data.size() +
                                   w.instructions.size() + w.addresses.size();
  put_integer(head, delta_length);
  put_integer(head, w.target_length);
  head.push_back(0);  // the delta indicator: no section compressed
  put_integer(head, w.data.size());
  put_integer(head, w.instructions.size());
  put_integer(head, w.addresses.size());
  put_be32(head, adler32);
}

std::size_t write_vcdiff_window(ByteSink& sink, const VcdiffWindow& w) {
  std::size_t written = 0;
  // The sections must follow in the order in which the head gives their lengths.
  for (const std::vector<std::uint8_t>* part : {&w.head, &w.data, &w.instructions, &w.addresses}) {
    sink_write(sink, part->data(), part->size());
    written += part->size();
  }
  return written;
}

void write_vcdiff_window(ByteSink& sink, std::span<const DeltaOp> ops, std::uint32_t adler32,
                         VcdiffScratch& scratch) {
  // The source segment: from the first byte any copy takes to the last.
  std::int64_t low = -1;
  std::int64_t high = 0;
  // A pass of its own, because addresses depend on the segment's start and length. Copies from 500
  // of size 10 and from 200 of size 50 give the segment 200 to 510, length 310.
  for (const DeltaOp& op : ops) {
    if (op.kind != DeltaKind::Copy) continue;
    low = low < 0 ? op.from : std::min(low, op.from);
    high = std::max(high, op.from + static_cast<std::int64_t>(op.size));
  }
  begin_vcdiff_window(scratch, low, low < 0 ? 0 : high - low);
  for (const DeltaOp& op : ops) {
    switch (op.kind) {
      case DeltaKind::Add:
        vcdiff_add(scratch, op.bytes, op.size);
        break;
      case DeltaKind::Run:
        vcdiff_run(scratch, op.bytes[0], op.size);
        break;
      case DeltaKind::Copy:
        vcdiff_copy(scratch, op.from, op.size);
        break;
    }
  }
  finish_vcdiff_window(scratch, adler32);
  write_vcdiff_window(sink, scratch);
}
