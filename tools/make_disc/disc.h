// The sample disc: 1ST.BIN with the five sector tables, the six archives, and a manifest of
// every bitmap a conversion should write.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class Scale : std::uint8_t {
  Small,  // a few pictures per category, tiny thumbnails for the rest of each table
  Full,   // every range and bundle filled, pictures up to the decoder's limit
};

struct DiscFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

struct Disc {
  std::vector<DiscFile> files;             // 1ST.BIN and the six archives
  std::string manifest_json;               // see README.md in this folder
  std::vector<std::uint8_t> pictures_bin;  // the pictures the manifest refers to
  std::int32_t picture_count = 0;
};

// With `shared_records`, three more SSCG entries name records of earlier ones, each with a size
// of its own (see README.md in this folder).
[[nodiscard]] Disc build_disc(Scale scale, std::uint64_t seed, bool shared_records = false);
