// Size against time of the PNG writers on the pictures of one category of a synthetic disc, at
// each compression level and row filter: the table behind the settings in output/png.h.
//
// The pictures come from the manifest of tools/make_disc (--manifest DIR): manifest.json and
// pictures.bin; or, with --synthetic KIND, they are the 962 pictures of 640 x 240 that
// bench/make_disc puts into BGCG.PAK for the whole-run benchmark (seeds 1 to 962). Each setting
// writes every picture of the category into a sink that only counts bytes, once on one thread (the
// fastest of --passes passes) and once spread over --threads threads, each with its own run state,
// as a whole-archive run on all cores would. The palette rows take every picture; the RGB rows the
// pictures 512 or 640 wide, halved, as the true-colour mode writes them. Sizes are against the BMP
// files of the same pictures.
//
// Usage: pak2bmp_png_survey [--category BGCG] [--passes 3] [--threads N] MANIFEST_DIR
//        pak2bmp_png_survey --synthetic photo|flat|noise [--passes 3] [--threads N]
#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "counting_sink.h"
#include "disc_kit/pictures.h"
#include "output/png.h"
#include "output/truecolour.h"
#include "png_settings_tried.h"
#include "support/run_buffers.h"

namespace {

struct SurveyPicture {
  std::int32_t width;
  std::int32_t height;
  std::uint8_t palette[PALETTE_SIZE];  // colour words, as the run state holds them
  std::vector<std::uint8_t> pixels;    // indices, or blue, green, red triples once halved
  bool halved = false;
};

std::uint32_t row_padding(std::uint32_t bytes) { return (4 - bytes % 4) % 4; }

std::uint64_t bmp_bytes(const SurveyPicture& p) {
  const auto w = static_cast<std::uint32_t>(p.width);
  const auto h = static_cast<std::uint64_t>(p.height);
  if (p.halved) return 54 + (3 * w + row_padding(3 * w)) * h;
  return 54 + 1024 + (w + row_padding(w)) * h;
}

// The pictures of `category`, in the order of its outputs.
bool load(const std::string& dir, const std::string& category,
          std::vector<SurveyPicture>& pictures) {
  std::ifstream manifest_file(dir + "/manifest.json");
  const auto manifest = nlohmann::json::parse(manifest_file, nullptr, false);
  if (manifest.is_discarded() || !manifest.contains("categories") ||
      !manifest["categories"].contains(category)) {
    std::fprintf(stderr, "%s/manifest.json has no category %s\n", dir.c_str(), category.c_str());
    return false;
  }
  std::ifstream bin(dir + "/" + manifest.value("pictures_file", "pictures.bin"), std::ios::binary);
  for (const auto& output : manifest["categories"][category]["outputs"]) {
    const auto& entry = manifest["pictures"][output["picture"].get<std::size_t>()];
    SurveyPicture p{
        entry["width"].get<std::int32_t>(), entry["height"].get<std::int32_t>(), {}, {}};
    std::uint8_t rgb[3 * 256];
    bin.seekg(entry["offset"].get<std::streamoff>());
    bin.read(reinterpret_cast<char*>(rgb), sizeof rgb);
    for (std::size_t i = 0; i < 256; ++i) {
      const unsigned word =
          (rgb[3 * i + 2] / 8u) << 10 | (rgb[3 * i + 1] / 8u) << 5 | rgb[3 * i] / 8u;
      p.palette[2 * i] = static_cast<std::uint8_t>(word >> 8);
      p.palette[2 * i + 1] = static_cast<std::uint8_t>(word);
    }
    p.pixels.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
    bin.read(reinterpret_cast<char*>(p.pixels.data()),
             static_cast<std::streamsize>(p.pixels.size()));
    if (!bin) {
      std::fprintf(stderr, "pictures.bin is too short\n");
      return false;
    }
    pictures.push_back(std::move(p));
  }
  return true;
}

constexpr std::uint32_t SYNTHETIC_PICTURES = 962;

std::vector<SurveyPicture> synthetic(PictureKind kind) {
  std::vector<SurveyPicture> pictures;
  for (std::uint32_t seed = 1; seed <= SYNTHETIC_PICTURES; ++seed) {
    Picture picture = make_picture(kind, BENCH_WIDTH, BENCH_HEIGHT, seed);
    SurveyPicture p{picture.width, picture.height, {}, std::move(picture.indices)};
    std::memcpy(p.palette, picture.palette, PALETTE_SIZE);
    pictures.push_back(std::move(p));
  }
  return pictures;
}

// The same pictures as the true-colour mode writes them: only those 512 or 640 wide, halved.
std::vector<SurveyPicture> halved(const std::vector<SurveyPicture>& pictures) {
  std::vector<SurveyPicture> out;
  RunBuffers buffers;
  RunState& state = buffers.state;
  state.truecolour_mode = true;
  for (const SurveyPicture& p : pictures) {
    state.width = p.width;
    state.height = p.height;
    if (!takes_truecolour_path(state)) continue;
    std::memcpy(state.palette, p.palette, PALETTE_SIZE);
    std::memcpy(state.pixels, p.pixels.data(), p.pixels.size());
    expand_and_halve(state);
    SurveyPicture h{state.width, state.height, {}, {}, true};
    h.pixels.assign(state.pixels, state.pixels + 3 * std::size_t(state.width) * state.height);
    out.push_back(std::move(h));
  }
  return out;
}

struct Counted {
  std::int64_t bytes = 0;
  bool ok = true;
};

// Writes pictures[first], pictures[first + step], ... and adds up their bytes.
Counted write_some(const std::vector<SurveyPicture>& pictures, std::size_t first, std::size_t step,
                   PngSettings settings) {
  RunBuffers buffers;
  RunState& state = buffers.state;
  Counted counted;
  ByteSink sink = counting_sink(counted.bytes);
  for (std::size_t i = first; i < pictures.size(); i += step) {
    const SurveyPicture& p = pictures[i];
    state.width = p.width;
    state.height = p.height;
    std::memcpy(state.palette, p.palette, PALETTE_SIZE);
    std::memcpy(state.pixels, p.pixels.data(), p.pixels.size());
    const PngWrite result =
        p.halved ? write_rgb_png(state, sink, settings) : write_palette_png(state, sink, settings);
    counted.ok = counted.ok && result != PngWrite::Failed;
  }
  return counted;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void survey(const char* kind, const std::vector<SurveyPicture>& pictures, int passes,
            unsigned threads) {
  std::uint64_t bmp = 0;
  for (const SurveyPicture& p : pictures) bmp += bmp_bytes(p);
  std::printf("\n%s: %zu pictures, %.1f MB as BMP\n\n", kind, pictures.size(), bmp / 1e6);
  std::printf("| level | filter   | png/bmp | one thread, s | ms a picture | %u threads, s |\n",
              threads);
  std::printf("|------:|----------|--------:|--------------:|-------------:|--------------:|\n");
  for (const PngSettings settings : PNG_SETTINGS_TRIED) {
    double best = 1e9;
    Counted counted;
    for (int pass = 0; pass < passes; ++pass) {
      const auto start = std::chrono::steady_clock::now();
      counted = write_some(pictures, 0, 1, settings);
      best = std::min(best, seconds_since(start));
    }
    double best_parallel = 1e9;
    for (int pass = 0; pass < passes; ++pass) {
      const auto start = std::chrono::steady_clock::now();
      std::vector<std::thread> workers;
      for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] { (void)write_some(pictures, t, threads, settings); });
      }
      for (std::thread& worker : workers) worker.join();
      best_parallel = std::min(best_parallel, seconds_since(start));
    }
    std::printf("| %5d | %-8s | %7.3f | %13.3f | %12.2f | %13.3f |%s\n", settings.level,
                settings.filter == PngFilter::None ? "none" : "adaptive",
                static_cast<double>(counted.bytes) / static_cast<double>(bmp), best,
                1e3 * best / static_cast<double>(pictures.size()), best_parallel,
                counted.ok ? "" : " (failed)");
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Size against time of the PNG writers on a synthetic disc's pictures"};
  std::string dir;
  std::string category = "BGCG";
  int passes = 3;
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::string kind;
  CLI::Option* from_disc = app.add_option("manifest_dir", dir, "folder of make_disc --manifest");
  app.add_option("--category", category, "category of the manifest");
  app.add_option("--synthetic", kind, "pictures of bench/pictures.h instead of a manifest")
      ->check(CLI::IsMember({"photo", "flat", "noise"}))
      ->excludes(from_disc);
  app.add_option("--passes", passes, "passes per setting; the fastest counts")
      ->check(CLI::Range(1, 100));
  app.add_option("--threads", threads, "threads of the parallel run")->check(CLI::Range(1, 256));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }

  std::vector<SurveyPicture> pictures;
  if (!kind.empty()) {
    pictures = synthetic(kind == "flat"    ? PictureKind::Flat
                         : kind == "noise" ? PictureKind::Noise
                                           : PictureKind::Photo);
  } else if (dir.empty()) {
    std::fprintf(stderr, "%s", app.help().c_str());
    return 2;
  } else if (!load(dir, category, pictures)) {
    return 1;
  }
  survey("palette PNG", pictures, passes, threads);
  survey("RGB PNG of the halved pictures", halved(pictures), passes, threads);
  return 0;
}
