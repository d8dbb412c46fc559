// A VCDIFF delta (RFC 3284) written from a list of instructions: the file header, then one
// window at a time. The writer knows no files and never reads the source: the caller says what
// each stretch of the target is (bytes of its own, one byte repeated, or bytes of the source
// from a position) and gives each window's Adler-32, which goes into the window as xdelta3's
// extension (VCD_ADLER32), so that a decoder given another source refuses the window instead of
// producing a wrong target. The default code table, no secondary compression.
#pragma once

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
  std::uint32_t size = 0;              // more than 0
  std::int64_t from = 0;               // Copy
  const std::uint8_t* bytes = nullptr; // Add, Run
};

// The 4 magic bytes and the header indicator: nothing but windows follow.
void write_vcdiff_header(ByteSink& sink);

// One window, its target the ops one after another (together at most VCDIFF_MAX_WINDOW bytes
// and more than 0), `adler32` zlib's Adler-32 of that target. Its source segment spans the
// copies. `scratch` is reused between windows to spare allocations.
struct VcdiffScratch {
  std::vector<std::uint8_t> data, instructions, addresses, head;
};
void write_vcdiff_window(ByteSink& sink, std::span<const DeltaOp> ops, std::uint32_t adler32,
                         VcdiffScratch& scratch);
