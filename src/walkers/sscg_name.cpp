#include "walkers/sscg_name.h"

#include "platform/ascii.h"
#include "platform/shift_jis.h"

namespace {

constexpr bool is_trail_byte(std::uint8_t b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}
// Bytes that would make the name a path, or that Windows refuses in a file name.
constexpr bool is_forbidden(std::uint8_t b) {
  switch (b) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '/':
    case '\\':
    case '|':
    case '?':
    case '*':
      return true;
    default:
      return b < 0x20;
  }
}

}  // namespace

bool is_device_name(std::string_view name) {
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  const std::string upper = ascii_upper(name);
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         upper[3] >= '1' && upper[3] <= '9';
}

std::string sscg_output_name(const std::uint8_t* field) {
  std::string name;
  for (std::size_t i = 0; i < NAME_FIELD_SIZE; ++i) {
    const std::uint8_t b = field[i];
    if (b == '.' || b == 0) break;
    if (is_sjis_lead_byte(b)) {
      if (i + 1 < NAME_FIELD_SIZE && is_trail_byte(field[i + 1])) {
        name += static_cast<char>(b);
        name += static_cast<char>(field[++i]);
      } else {
        name += '_';
      }
    } else {
      name += is_forbidden(b) ? '_' : static_cast<char>(b);
    }
  }
  if (is_device_name(name)) name.insert(0, 1, '_');
  // No trail byte is a space, so a space at the end is one.
  if (!name.empty() && name.back() == ' ') name.back() = '_';
  return name;
}
