// Unit tests open the bitmaps and PNG files they write with Pillow, a real reader: this runs
// tests/support/bmp_reader.py under PAK2BMP_PYTHON and parses what it prints. The test target
// must define PAK2BMP_PYTHON and PAK2BMP_SOURCE_DIR (pak2bmp_unit_tests does).
#pragma once

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Whether this build's tests can run Pillow (PAK2BMP_PILLOW_RUNS, from pak2bmp_unit_tests): a
// Windows build under Wine can't wait for a Linux program to end.
inline constexpr bool PILLOW_RUNS = PAK2BMP_PILLOW_RUNS;

// In a test, before its first read_with_pillow: where Pillow can't run, the test ends there as
// skipped, keeping the outcome of every check before it.
#define SKIP_UNLESS_PILLOW_RUNS() \
  if (!PILLOW_RUNS) GTEST_SKIP() << "Pillow can't run beside this build"

struct PillowImage {
  std::string error;  // empty when Pillow read the file; else what went wrong
  int width = 0;
  int height = 0;
  std::string mode;  // "P" for an 8-bit palette picture, "RGB" for a 24-bit one
  bool has_palette = false;
  std::vector<std::array<std::uint8_t, 3>> palette;  // (r, g, b) in index order
  // Rows top first: one palette index per pixel, or red, green, blue per pixel for "RGB".
  std::vector<std::uint8_t> pixels;
};

namespace pillow_detail {

inline bool read_values(std::istream& in, std::size_t count, std::vector<std::uint8_t>& out) {
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    unsigned value = 0;
    if (!(in >> value) || value > 255) return false;
    out.push_back(static_cast<std::uint8_t>(value));
  }
  return true;
}

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace pillow_detail

// `format` is what Pillow must see the file as: "BMP" or "PNG".
[[nodiscard]] inline PillowImage read_with_pillow(const std::string& path,
                                                  const std::string& format = "BMP") {
  PillowImage image;
  const std::string out_path = path + ".pillow.out";
  const std::string err_path = path + ".pillow.err";
  const std::string command = std::string("\"") + PAK2BMP_PYTHON +
                              "\" \"" PAK2BMP_SOURCE_DIR "/tests/support/bmp_reader.py\" \"" +
                              path + "\" " + format + " > \"" + out_path + "\" 2> \"" + err_path +
                              "\"";
  const int status = std::system(command.c_str());
  const std::string text = pillow_detail::slurp(out_path);
  const std::string errors = pillow_detail::slurp(err_path);
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  if (status != 0) {
    image.error = "Pillow could not read " + path + ": " + errors;
    return image;
  }

  std::istringstream in(text);
  std::string word;
  std::size_t count = 0;
  std::string format_word = format;
  for (char& c : format_word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!(in >> word) || word != format_word || !(in >> image.width >> image.height >> image.mode)) {
    image.error = "unexpected output of bmp_reader.py: " + text.substr(0, 200);
    return image;
  }
  in >> word;  // "palette"
  std::string palette_count;
  in >> palette_count;
  if (word != "palette") {
    image.error = "no palette line from bmp_reader.py";
    return image;
  }
  if (palette_count != "none") {
    image.has_palette = true;
    std::vector<std::uint8_t> flat;
    if (!pillow_detail::read_values(in, 3 * std::stoul(palette_count), flat)) {
      image.error = "short palette from bmp_reader.py";
      return image;
    }
    for (std::size_t i = 0; i + 2 < flat.size(); i += 3) {
      image.palette.push_back({flat[i], flat[i + 1], flat[i + 2]});
    }
  }
  if (!(in >> word >> count) || word != "pixels" ||
      !pillow_detail::read_values(in, image.mode == "RGB" ? 3 * count : count, image.pixels)) {
    image.error = "short pixel data from bmp_reader.py";
  }
  return image;
}
