/*
 * Writes signed integers as decimal text: plain, grouped by commas, or followed by a noun.
 */
#include "texts/numbers.h"

std::string number_text(std::int64_t value) { return std::to_string(value); }

std::string grouped_number(std::int64_t value) {
  const std::string digits = std::to_string(value);
  const std::size_t first = digits[0] == '-' ? 1 : 0;
  std::string text = digits.substr(0, first);
  for (std::size_t i = first; i < digits.size(); ++i) {
    // Counts the digits still to come, leaving out the minus: "-1234" gets its comma at i = 2,
    // giving "-1,234".
    if (i > first && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string counted(std::int64_t n, std::string_view one, std::string_view many) {
  return number_text(n) + " " + std::string(n == 1 ? one : many);
}
