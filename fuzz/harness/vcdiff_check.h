// A small VCDIFF decoder written from RFC 3284 (the default code table, source and target
// segments, xdelta3's Adler-32 of each target window; no secondary compression, no code table
// of its own), and the property of the project's writer that it checks: whatever instructions
// the writer is given, decoding its delta over the same source gives the target they describe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Decodes `delta` over `source` into `target`. Returns what is wrong with the delta (a window
// whose Adler-32 doesn't match its target among them), or an empty string.
[[nodiscard]] std::string decode_vcdiff(std::span<const std::uint8_t> delta,
                                        std::span<const std::uint8_t> source,
                                        std::vector<std::uint8_t>& target);

// Reads a source and a list of instructions from arbitrary bytes, writes them as a delta,
// decodes it, and compares. Returns what went wrong, or an empty string.
[[nodiscard]] std::string check_vcdiff(const std::uint8_t* data, std::size_t size);
