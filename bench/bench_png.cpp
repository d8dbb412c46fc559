// The PNG writers at the compression levels and row filters tried (png_settings_tried.h), on 640 x
// 240 photograph-like and flat pictures (bench/pictures.h), into a sink that only counts the bytes.
// Beside the time, each case reports the size of the PNG against that of the BMP of the same
// picture (png/bmp): the palette PNG against the 8-bit bitmap, the RGB PNG of the halved picture
// against the 24-bit one.
//
// Arguments of each case: picture kind (0 photo, 1 flat), level, filter (0 none, 1 adaptive).
#include <benchmark/benchmark.h>

#include <cstring>

#include "counting_sink.h"
#include "disc_kit/pictures.h"
#include "output/png.h"
#include "output/truecolour.h"
#include "png_settings_tried.h"
#include "support/run_buffers.h"

namespace {

constexpr double PALETTE_BMP_BYTES = 54 + 4 * 256 + BENCH_WIDTH * BENCH_HEIGHT;
constexpr double HALVED_BMP_BYTES = 54 + 3 * (BENCH_WIDTH / 2) * BENCH_HEIGHT;

void load_picture(RunState& state, PictureKind kind) {
  const Picture picture = make_picture(kind, BENCH_WIDTH, BENCH_HEIGHT, 1);
  state.width = picture.width;
  state.height = picture.height;
  std::memcpy(state.palette, picture.palette, PALETTE_SIZE);
  std::memcpy(state.pixels, picture.indices.data(), picture.indices.size());
}

template <bool Rgb>
void png_case(benchmark::State& bench) {
  RunBuffers buffers;
  RunState& state = buffers.state;
  load_picture(state, static_cast<PictureKind>(bench.range(0)));
  if (Rgb) expand_and_halve(state);
  const PngSettings settings{static_cast<int>(bench.range(1)),
                             bench.range(2) == 0 ? PngFilter::None : PngFilter::Adaptive};
  std::int64_t bytes = 0;
  ByteSink sink = counting_sink(bytes);
  for (auto _ : bench) {
    bytes = 0;
    const PngWrite result =
        Rgb ? write_rgb_png(state, sink, settings) : write_palette_png(state, sink, settings);
    if (result != PngWrite::Written) {
      bench.SkipWithError("the PNG could not be written");
      return;
    }
    benchmark::ClobberMemory();
  }
  bench.SetItemsProcessed(bench.iterations() * std::int64_t{BENCH_WIDTH} * BENCH_HEIGHT);
  bench.counters["png_bytes"] = static_cast<double>(bytes);
  bench.counters["png/bmp"] =
      static_cast<double>(bytes) / (Rgb ? HALVED_BMP_BYTES : PALETTE_BMP_BYTES);
}

void levels_and_filters(benchmark::internal::Benchmark* b) {
  b->ArgNames({"kind", "level", "filter"});
  for (const int kind : {0, 1}) {
    for (const PngSettings settings : PNG_SETTINGS_TRIED) {
      b->Args({kind, settings.level, settings.filter == PngFilter::None ? 0 : 1});
    }
  }
}

BENCHMARK(png_case<false>)->Name("output/png/palette")->Apply(levels_and_filters);
BENCHMARK(png_case<true>)->Name("output/png/rgb")->Apply(levels_and_filters);

}  // namespace
