// A VCDIFF delta (RFC 3284) written from a list of instructions: the file header, then one
// window at a time. The writer knows no files and never reads the source: the caller says what
// each stretch of the target is (bytes of its own, one byte repeated, or bytes of the source
// from a position) and gives each window's Adler-32, which goes into the window as xdelta3's
// extension (VCD_ADLER32), so that a decoder given another source refuses the window instead of
// producing a wrong target. The default code table, no secondary compression.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "output/byte_sink.h"

// A target window is at most this long: xdelta3 refuses windows longer than 16 MiB.
inline constexpr std::size_t VCDIFF_MAX_WINDOW = std::size_t{1} << 22;

enum class DeltaKind : std::uint8_t {
  Add,   // `size` bytes from `bytes`
  Run,   // `size` times the byte `bytes[0]`
  Copy,  // `size` bytes of the source from byte `from`
};

struct DeltaOp {
  DeltaKind kind = DeltaKind::Add;
  std::uint32_t size = 0;               // more than 0
  std::int64_t from = 0;                // Copy
  const std::uint8_t* bytes = nullptr;  // Add, Run
};

// The 4 magic bytes and the header indicator: nothing but windows follow.
void write_vcdiff_header(ByteSink& sink);

// One window made as its stretches come: its source segment first (every copy lies in it),
// then the stretches in order, then its Adler-32; then written whole. Adds next to each other,
// and copies that go on where the last one ended, become one instruction. Kept from window to
// window to spare allocations; the members are the writer's.
struct VcdiffWindow {
  std::vector<std::uint8_t> head, data, instructions, addresses;
  std::int64_t segment_at = -1;  // -1: no source segment
  std::uint64_t segment_length = 0;
  std::uint64_t target_length = 0;  // the stretches' bytes so far
  // The address cache of the default code table: the last 4 addresses, and 3 * 256 slots.
  std::array<std::uint64_t, 4> near{};
  int next_near = 0;
  std::array<std::uint64_t, 3 * 256> same{};
  // The stretch not yet made an instruction (its added bytes are in `data` already; size 0:
  // none), and the instruction that may still pair with the next one (type 0: none).
  DeltaOp held;
  struct Instruction {
    int type = 0;  // of the code table: ADD 1, RUN 2, COPY 3
    std::uint32_t size = 0;
    int mode = 0;
  } pending;
};

// Begins a window whose copies all lie in the source's bytes [segment_at, segment_at +
// segment_length); a length of 0: it copies nothing.
void begin_vcdiff_window(VcdiffWindow& window, std::int64_t segment_at,
                         std::int64_t segment_length);
void vcdiff_add(VcdiffWindow& window, const std::uint8_t* bytes, std::uint32_t size);
void vcdiff_run(VcdiffWindow& window, std::uint8_t byte, std::uint32_t size);
void vcdiff_copy(VcdiffWindow& window, std::int64_t from, std::uint32_t size);
// Ends the window, whose target (more than 0 bytes, at most VCDIFF_MAX_WINDOW) has zlib's
// Adler-32 `adler32`.
void finish_vcdiff_window(VcdiffWindow& window, std::uint32_t adler32);
// Writes a finished window; returns how many bytes that is.
std::size_t write_vcdiff_window(ByteSink& sink, const VcdiffWindow& window);

// One window, its target the ops one after another (together at most VCDIFF_MAX_WINDOW bytes
// and more than 0), `adler32` zlib's Adler-32 of that target. Its source segment spans the
// copies. `scratch` is reused between windows to spare allocations.
using VcdiffScratch = VcdiffWindow;
void write_vcdiff_window(ByteSink& sink, std::span<const DeltaOp> ops, std::uint32_t adler32,
                         VcdiffScratch& scratch);
