// Placeholder until the bitmap writers land; removed with them.
#include "output/emit.h"

std::string hex_suffix(std::int32_t) { return ""; }
std::string make_output_name(std::string_view prefix, std::int32_t) {
  return std::string(prefix) + ".BMP";
}
std::string make_output_path(const RunState& state, std::string_view prefix, std::int32_t number) {
  return state.output_dir + make_output_name(prefix, number);
}
Outcome emit_image(RunState&, std::string_view, std::int32_t) { return std::nullopt; }
