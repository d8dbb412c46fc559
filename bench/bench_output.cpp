// The bitmap writers and expand_and_halve on a 640 x 240 photograph-like picture. Items are
// pixels of the picture as decoded, bytes are bytes of the bitmap file. The "file" cases write
// one bitmap file into a temporary directory per iteration, as write_bitmap_file does; the "memory"
// case writes into a sink that drops the bytes, which leaves the writer's own work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "counting_sink.h"
#include "disc_kit/pictures.h"
#include "output/byte_sink.h"
#include "output/emit.h"
#include "output/palette_bmp.h"
#include "output/truecolour.h"
#include "support/run_buffers.h"
#include "support/temp_dir.h"

namespace {

constexpr std::int64_t PICTURE_PIXELS = std::int64_t{BENCH_WIDTH} * BENCH_HEIGHT;

// The decoded picture as the decoder leaves it in the run state.
void load_picture(RunState& state) {
  const Picture picture = make_picture(PictureKind::Photo, BENCH_WIDTH, BENCH_HEIGHT, 1);
  state.width = picture.width;
  state.height = picture.height;
  std::memcpy(state.palette, picture.palette, PALETTE_SIZE);
  std::memcpy(state.pixels, picture.indices.data(), picture.indices.size());
}

std::int64_t bytes_in_file(const std::filesystem::path& path) {
  return static_cast<std::int64_t>(std::filesystem::file_size(path));
}

void report(benchmark::State& bench, std::int64_t file_bytes) {
  bench.SetItemsProcessed(bench.iterations() * PICTURE_PIXELS);
  bench.SetBytesProcessed(bench.iterations() * file_bytes);
}

// write_bitmap_file with the mode off: name, open, write_palette_bmp, close.
void palette_file(benchmark::State& bench) {
  RunBuffers buffers;
  RunState& state = buffers.state;
  load_picture(state);
  TempDir dir;
  state.output_dir = dir.path.string() + "/";
  for (auto _ : bench) {
    if (!write_bitmap_file(state, "BGCG", 4096)) {
      bench.SkipWithError("the bitmap could not be written");
      return;
    }
  }
  report(bench, bytes_in_file(dir.path / "BGCG000.BMP"));
}

void palette_memory(benchmark::State& bench) {
  RunBuffers buffers;
  RunState& state = buffers.state;
  load_picture(state);
  std::int64_t bytes = 0;
  ByteSink sink = counting_sink(bytes);
  for (auto _ : bench) {
    bytes = 0;
    write_palette_bmp(state, sink);
    benchmark::ClobberMemory();
  }
  report(bench, bytes);
}

// The true-colour writer on a picture already halved, with the file handling of write_bitmap_file.
void truecolour_file(benchmark::State& bench) {
  RunBuffers buffers;
  RunState& state = buffers.state;
  load_picture(state);
  expand_and_halve(state);
  TempDir dir;
  const std::string path = (dir.path / "BGCG000.BMP").string();
  static std::uint8_t buffer[64 * 1024];
  for (auto _ : bench) {
    OutputFile file;
    if (!create_output_file(path, file)) {
      bench.SkipWithError("the bitmap could not be created");
      return;
    }
    BufferedFile target{file, buffer, sizeof buffer};
    ByteSink sink = file_sink(target);
    write_truecolour_bmp(state, sink);
    const bool written = !sink.failed && flush_buffered_file(target);
    if (!close_output_file(file) || !written) {
      bench.SkipWithError("the bitmap could not be written");
      return;
    }
  }
  report(bench, bytes_in_file(path));
}

// expand_and_halve works in place, so each iteration starts from a fresh copy of the indices
// (the copy is not timed).
void expand_and_halve_case(benchmark::State& bench) {
  RunBuffers buffers;
  RunState& state = buffers.state;
  load_picture(state);
  const std::vector<std::uint8_t> indices(state.pixels, state.pixels + PICTURE_PIXELS);
  for (auto _ : bench) {
    bench.PauseTiming();
    std::memcpy(state.pixels, indices.data(), indices.size());
    state.width = BENCH_WIDTH;
    bench.ResumeTiming();
    expand_and_halve(state);
    benchmark::ClobberMemory();
  }
  report(bench, 3 * PICTURE_PIXELS / 2);
}

BENCHMARK(palette_file)->Name("output/palette_bmp/file");
BENCHMARK(palette_memory)->Name("output/palette_bmp/memory");
BENCHMARK(truecolour_file)->Name("output/truecolour_bmp/file");
BENCHMARK(expand_and_halve_case)->Name("output/expand_and_halve");

}  // namespace
