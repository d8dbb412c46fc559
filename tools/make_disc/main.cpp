// make_disc: writes a synthetic disc (1ST.BIN and the six archives) of generated pictures,
// and optionally a manifest of every bitmap that converting it should give.
//
//   make_disc [--scale small|full] [--seed N] [--shared-records] [--manifest DIR] DISC_DIR
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "disc.h"
#include "disc_kit/disc_files.h"

namespace {

// Returns the status so that main can end with `return usage()`.
int usage() {
  std::fputs(
      "usage: make_disc [--scale small|full] [--seed N] [--shared-records] [--manifest DIR] "
      "DISC_DIR\n",
      stderr);
  return 2;
}

}  // namespace

// Returns 0 on success, 1 when a file could not be written and 2 for bad arguments.
int main(int argc, char** argv) {
  Scale scale = Scale::Small;
  std::uint64_t seed = 1;
  bool shared_records = false;
  std::filesystem::path manifest_dir;
  std::filesystem::path disc_dir;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An option given last, without its value, fails this test and falls through to the usage
    // message.
    if (arg == "--scale" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      if (value == "small") {
        scale = Scale::Small;
      } else if (value == "full") {
        scale = Scale::Full;
      } else {
        return usage();
      }
    } else if (arg == "--seed" && i + 1 < argc) {
      // Text that does not start with a number gives seed 0 rather than an error.
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--shared-records") {
      shared_records = true;
    } else if (arg == "--manifest" && i + 1 < argc) {
      manifest_dir = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && disc_dir.empty()) {
      disc_dir = arg;
    } else {
      return usage();
    }
  }
  if (disc_dir.empty()) return usage();

  const Disc disc = build_disc(scale, seed, shared_records);
  std::error_code error;
  // The error code keeps this from throwing. It is not examined, as a missing folder shows up when
  // the files are written.
  std::filesystem::create_directories(disc_dir, error);
  bool ok = true;
  for (const DiscFile& file : disc.files) {
    // The write stands before `&& ok`, so the remaining files are still tried after one fails.
    ok = write_file(disc_dir / file.name, file.bytes.data(), file.bytes.size()) && ok;
  }
  if (!manifest_dir.empty()) {
    std::filesystem::create_directories(manifest_dir, error);
    ok = write_file(manifest_dir / "manifest.json", disc.manifest_json.data(),
                    disc.manifest_json.size()) &&
         ok;
    ok = write_file(manifest_dir / "pictures.bin", disc.pictures_bin.data(),
                    disc.pictures_bin.size()) &&
         ok;
  }
  if (!ok) return 1;
  std::printf("make_disc: %d pictures in %s\n", disc.picture_count, disc_dir.string().c_str());
  return 0;
}
