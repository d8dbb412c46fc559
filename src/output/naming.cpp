#include "output/naming.h"

namespace {

// Numbers from this one on get three digits; below it two.
constexpr std::int32_t THREE_DIGITS_FROM = 4096;

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// The suffix of a number, written to `out`; returns its length (0, 2 or 3).
std::size_t format_suffix(std::int32_t number, char (&out)[3]) {
  if (number < 0) return 0;
  std::size_t length = 0;
  // Bits above the last digit are dropped, so the suffixes repeat every 256 or 4,096 numbers.
  if (number >= THREE_DIGITS_FROM) out[length++] = HEX_DIGITS[(number >> 8) & 0xF];
  out[length++] = HEX_DIGITS[(number >> 4) & 0xF];
  out[length++] = HEX_DIGITS[number & 0xF];
  return length;
}

constexpr std::string_view EXTENSION = ".BMP";

// The stem of a picture whose name is empty (an SSCG entry whose name field begins with "." or a
// zero byte): a file named ".png" would be hidden, and a stem must name something.
constexpr std::string_view EMPTY_STEM = "_";

}  // namespace

std::string picture_stem(std::string_view prefix, std::int32_t number) {
  char digits[3];
  const std::size_t length = format_suffix(number, digits);
  if (prefix.empty() && length == 0) return std::string(EMPTY_STEM);
  std::string stem(prefix);
  stem.append(digits, length);
  return stem;
}

std::string make_output_name(std::string_view prefix, std::int32_t number) {
  std::string name;
  name.reserve(prefix.size() + 3 + EXTENSION.size());
  char digits[3];
  name.append(prefix).append(digits, format_suffix(number, digits)).append(EXTENSION);
  return name;
}

void assign_output_path(std::string& path, const RunState& state, std::string_view prefix,
                        std::int32_t number) {
  char digits[3];
  const std::size_t length = format_suffix(number, digits);
  path.assign(state.output_dir).append(prefix).append(digits, length).append(EXTENSION);
}
