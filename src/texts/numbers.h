// Numbers as the texts write them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The digits alone: 491520 gives "491520".
[[nodiscard]] std::string number_text(std::int64_t value);

// The digits in groups of three: 491520 gives "491,520".
[[nodiscard]] std::string grouped_number(std::int64_t value);

// A count and its noun: "1 picture", "3 pictures".
[[nodiscard]] std::string counted(std::int64_t n, std::string_view one, std::string_view many);
