// The archives' multi-byte fields are big-endian: most significant byte first. The caller has
// made sure that the whole field lies within the bytes it has.
#pragma once

#include <cstdint>

[[nodiscard]] constexpr std::uint32_t read_be16(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 8 | p[1];
}

[[nodiscard]] constexpr std::uint32_t read_be24(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
}

// The same fields written, for the tools and tests that build archives.
constexpr void write_be16(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value >> 8);
  p[1] = static_cast<std::uint8_t>(value);
}

constexpr void write_be24(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value >> 16);
  p[1] = static_cast<std::uint8_t>(value >> 8);
  p[2] = static_cast<std::uint8_t>(value);
}
