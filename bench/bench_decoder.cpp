// decode_picture beside the reference decoder, on 640 x 240 pictures of the three kinds, and on
// photograph-like pictures of other sizes to show how the time grows with the size; and
// encode_picture (what pack runs for each changed picture) on the three kinds. Items are
// pixels, bytes are record bytes; "span_time" is the time per span of the picture (a run of
// one index in raster order), whether the raster scan or a chain colours it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <utility>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/reference_decoder.h"
#include "disc_kit/pictures.h"
#include "support/run_buffers.h"

namespace {

using DecodeFunction = Result<void> (*)(RunState&, const std::uint8_t*, std::size_t);

// Spans in raster order: runs of one index, across row ends.
std::int64_t count_spans(const Picture& picture) {
  std::int64_t spans = 0;
  for (std::size_t i = 0; i < picture.indices.size(); ++i) {
    if (i == 0 || picture.indices[i] != picture.indices[i - 1]) ++spans;
  }
  return spans;
}

void decode_case(benchmark::State& bench, DecodeFunction decode, PictureKind kind,
                 std::int32_t width, std::int32_t height) {
  const Picture picture = make_picture(kind, width, height, 1);
  const std::vector<std::uint8_t> record = encode_picture(picture);
  RunBuffers buffers;
  RunState& state = buffers.state;

  // A decoder that gets the picture wrong measures nothing.
  if (!decode(state, record.data(), record.size()) ||
      std::memcmp(state.pixels, picture.indices.data(), picture.indices.size()) != 0) {
    bench.SkipWithError("the decoder does not give back the encoded picture");
    return;
  }
  for (auto _ : bench) {
    Result<void> decoded = decode(state, record.data(), record.size());
    benchmark::DoNotOptimize(decoded);
    benchmark::ClobberMemory();
  }
  const auto pixels = static_cast<std::int64_t>(picture.indices.size());
  bench.SetItemsProcessed(bench.iterations() * pixels);
  bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(record.size()));
  bench.counters["span_time"] = benchmark::Counter(
      static_cast<double>(count_spans(picture)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  bench.counters["record_bytes"] = static_cast<double>(record.size());
}

void encode_case(benchmark::State& bench, PictureKind kind) {
  const Picture picture = make_picture(kind, BENCH_WIDTH, BENCH_HEIGHT, 1);
  std::size_t bytes = 0;
  for (auto _ : bench) {
    const std::vector<std::uint8_t> record = encode_picture(picture);
    bytes = record.size();
    benchmark::DoNotOptimize(record.data());
  }
  bench.SetItemsProcessed(bench.iterations() * static_cast<std::int64_t>(picture.indices.size()));
  bench.counters["record_bytes"] = static_cast<double>(bytes);
}

const bool registered = [] {
  for (const PictureKind kind : {PictureKind::Photo, PictureKind::Flat, PictureKind::Noise}) {
    const std::string name(picture_kind_name(kind));
    benchmark::RegisterBenchmark(("decode/reference/" + name).c_str(), decode_case,
                                 &decode_picture_reference, kind, BENCH_WIDTH, BENCH_HEIGHT);
    benchmark::RegisterBenchmark(("decode/fast/" + name).c_str(), decode_case, &decode_picture,
                                 kind, BENCH_WIDTH, BENCH_HEIGHT);
    benchmark::RegisterBenchmark(("encode/" + name).c_str(), encode_case, kind);
  }
  // From a thumbnail to the most pixels the mask buffer allows.
  for (const auto& [width, height] : {std::pair{80, 60}, std::pair{160, 120}, std::pair{320, 240},
                                      std::pair{512, 303}, std::pair{491, 317}}) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    benchmark::RegisterBenchmark(("decode_size/fast/photo/" + size).c_str(), decode_case,
                                 &decode_picture, PictureKind::Photo, width, height);
  }
  return true;
}();

}  // namespace
