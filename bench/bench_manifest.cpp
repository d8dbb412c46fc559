// Reading manifest.json back, as `pack` does first: a manifest the size of a full disc's
// extract (1,650 pictures over the six categories), written by manifest_to_json once and read by
// manifest_from_json per iteration. Bytes are bytes of the JSON text, items are pictures. Beside
// it: the JSON library's parser on the same text with a handler that keeps nothing (the floor),
// and the library's own JSON trees of the text. peak_heap_bytes is the most heap that one read
// held at once, counted by the operator new below.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <nlohmann/json.hpp>
#include <string>

#include "manifest/manifest.h"

namespace {

// While `counting`: the heap held now, beyond what was held when counting began, and the most
// held since. Off, the operator new below costs one load more than malloc.
std::atomic<bool> counting{false};
std::atomic<std::int64_t> heap_now{0};
std::atomic<std::int64_t> heap_peak{0};

}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  if (counting.load(std::memory_order_relaxed)) {
    const std::int64_t now = heap_now += static_cast<std::int64_t>(malloc_usable_size(p));
    std::int64_t peak = heap_peak.load(std::memory_order_relaxed);
    while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
    }
  }
  return p;
}

void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  if (counting.load(std::memory_order_relaxed)) {
    heap_now -= static_cast<std::int64_t>(malloc_usable_size(p));
  }
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// The most heap that fn() holds at once beyond what was held before it.
template <typename Fn>
double peak_heap_of(Fn&& fn) {
  heap_now = 0;
  heap_peak = 0;
  counting = true;
  fn();
  counting = false;
  return static_cast<double>(heap_peak.load());
}

struct Category {
  const char* name;
  int pictures;
  bool bundles;  // pictures of bundles have an item position
};

// About the share of each category on the full disc.
constexpr std::array<Category, 6> CATEGORIES = {{{"BGCG", 300, false},
                                                 {"EVENTCG", 500, false},
                                                 {"CHARCG", 400, true},
                                                 {"PORT", 250, true},
                                                 {"TELOPCG", 100, false},
                                                 {"SSCG", 100, false}}};

ManifestPicture picture_of(const Category& c, int index, std::int64_t offset) {
  char stem[32];
  std::snprintf(stem, sizeof stem, "%s%03d", c.name, index);
  ManifestPicture p;
  p.stem = stem;
  p.file = std::string(c.name) + "/" + p.stem + ".png";
  p.unit = c.bundles ? index / 8 : index;
  if (c.bundles) p.item = index % 8;
  p.offset = offset;
  p.length = 20'000 + (index * 7919) % 60'000;
  p.crc32 = static_cast<std::uint32_t>(index) * 2'654'435'761u;
  p.width = 640;
  p.height = 240;
  p.status = "written";
  p.file_size = 8'000 + (index * 104'729) % 40'000;
  p.file_crc32 = static_cast<std::uint32_t>(index) * 2'246'822'519u;
  p.file_time_ns = 1'798'790'400'000'000'000 + std::int64_t{index} * 1'234'567;
  if (index % 97 == 5) {  // now and then a damaged record or a renamed stem
    p.file.reset();
    p.file_size.reset();
    p.file_crc32.reset();
    p.file_time_ns.reset();
    p.width = p.height = 0;
    p.status = "skipped";
    p.reason = "picture record is truncated";
  } else if (index % 113 == 7) {
    p.renamed_from = p.stem;
    p.stem += "~2";
    p.file = std::string(c.name) + "/" + p.stem + ".png";
  }
  return p;
}

Manifest full_disc_manifest() {
  Manifest m;
  m.version = "0.2.0";
  m.sources = {{"disc", "folder"}};
  for (const Category& c : CATEGORIES) {
    ManifestArchive a;
    a.name = c.name;
    a.path = std::string("disc/") + c.name + ".PAK";
    a.folder = c.name;
    std::int64_t offset = 4096;
    for (int i = 0; i < c.pictures; ++i) {
      a.pictures.push_back(picture_of(c, i, offset));
      offset += a.pictures.back().length;
    }
    a.size = offset;
    a.crc32 = 0x12345678u;
    if (c.bundles) a.skipped_units.push_back({std::string(c.name) + " bundle 3", 3, "no items"});
    m.archives.push_back(std::move(a));
  }
  return m;
}

void read_manifest(benchmark::State& bench) {
  const std::string text = manifest_to_json(full_disc_manifest());
  std::size_t pictures = 0;
  for (auto _ : bench) {
    Manifest m;
    std::string error;
    if (!manifest_from_json(text, m, error)) {
      bench.SkipWithError(error.c_str());
      return;
    }
    pictures = 0;
    for (const ManifestArchive& a : m.archives) pictures += a.pictures.size();
    benchmark::DoNotOptimize(m);
  }
  bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(text.size()));
  bench.SetItemsProcessed(bench.iterations() * static_cast<std::int64_t>(pictures));
  bench.counters["json_bytes"] = static_cast<double>(text.size());
  bench.counters["peak_heap_bytes"] = peak_heap_of([&] {
    Manifest m;
    std::string error;
    benchmark::DoNotOptimize(manifest_from_json(text, m, error));
  });
}

// The library's JSON tree of the text, keys sorted (json) or in the order written
// (ordered_json).
template <typename Tree>
void parse_tree(benchmark::State& bench) {
  const std::string text = manifest_to_json(full_disc_manifest());
  for (auto _ : bench) {
    Tree tree = Tree::parse(text, nullptr, false);
    if (tree.is_discarded()) {
      bench.SkipWithError("the text does not parse");
      return;
    }
    benchmark::DoNotOptimize(tree);
  }
  bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(text.size()));
  bench.counters["peak_heap_bytes"] = peak_heap_of([&] {
    Tree tree = Tree::parse(text, nullptr, false);
    benchmark::DoNotOptimize(tree);
  });
}

// Takes every event and keeps nothing.
struct NoHandler {
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(std::int64_t) { return true; }
  bool number_unsigned(std::uint64_t) { return true; }
  bool number_float(double, const std::string&) { return true; }
  bool string(std::string&) { return true; }
  bool binary(nlohmann::json::binary_t&) { return true; }
  bool start_object(std::size_t) { return true; }
  bool key(std::string&) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t) { return true; }
  bool end_array() { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }
};

void parse_only(benchmark::State& bench) {
  const std::string text = manifest_to_json(full_disc_manifest());
  for (auto _ : bench) {
    NoHandler handler;
    if (!nlohmann::json::sax_parse(text, &handler)) {
      bench.SkipWithError("the text does not parse");
      return;
    }
  }
  bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(text.size()));
}

BENCHMARK(read_manifest)
    ->Name("manifest/manifest_from_json/full_disc")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(parse_only)
    ->Name("manifest/manifest_from_json/floor_sax_parse")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(parse_tree<nlohmann::json>)
    ->Name("manifest/manifest_from_json/json_tree")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(parse_tree<nlohmann::ordered_json>)
    ->Name("manifest/manifest_from_json/ordered_json_tree")
    ->Unit(benchmark::kMillisecond);

}  // namespace
