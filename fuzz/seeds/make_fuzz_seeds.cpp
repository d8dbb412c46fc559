// Writes the seed corpus of every fuzz target into <dir>/<target>/: picture records of every
// shape for the decoder, paint programs for the round trip, small archives of every category
// for the walkers, in the input layouts that fuzz/harness describes, and manifests as extract
// writes them.
// Usage: make_fuzz_seeds <dir>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/big_endian.h"
#include "base/index_block.h"
#include "base/run_state.h"
#include "codec/decoder.h"
#include "codec/encoder.h"
#include "manifest/manifest.h"
#include "output/byte_sink.h"
#include "output/palette_bmp.h"
#include "output/png.h"
#include "walkers/bundle_format.h"
#include "walkers/directory_format.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Creates the target's directory and its missing parents on the first seed, so callers only name a
// path. A seed of the same name is overwritten, which lets the tool run again over an existing
// corpus.
void write_seed(const fs::path& dir, const std::string& name, const Bytes& bytes) {
  fs::create_directories(dir);
  // Binary mode matters: in text mode some platforms would expand each 0x0A byte and change the
  // seed.
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The `count` bytes of `b` from `at` on, made room for.
std::uint8_t* room(Bytes& b, std::size_t at, std::size_t count) {
  // Grows but never shrinks, and new bytes are zero. The pointer holds only until the next resize
  // of `b`, so it is used at once.
  if (b.size() < at + count) b.resize(at + count);
  return b.data() + at;
}

// Passing b.size() as `at` appends: the argument is evaluated before room() grows the vector.
void put_be16(Bytes& b, std::size_t at, std::uint32_t v) { write_be16(room(b, at, 2), v); }
void put_be24(Bytes& b, std::size_t at, std::uint32_t v) { write_be24(room(b, at, 3), v); }

void put_bytes(Bytes& b, std::size_t at, const Bytes& what) {
  // Bytes already past the written range stay, so a write can also land inside a buffer laid out
  // earlier.
  if (b.size() < at + what.size()) b.resize(at + what.size());
  std::copy(what.begin(), what.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// Rounds up: 1 byte takes one sector, SECTOR_SIZE bytes take one, SECTOR_SIZE + 1 take two, and 0
// bytes take none.
std::size_t sectors_for(std::size_t bytes) { return (bytes + SECTOR_SIZE - 1) / SECTOR_SIZE; }

// A picture whose index at (x, y) is paint(x, y).
template <typename Paint>
Picture picture(std::int32_t width, std::int32_t height, Paint paint) {
  Picture p;
  p.width = width;
  p.height = height;
  // The bytes run 3, 14, 25 and on, cut to 8 bits: k = 23 gives 256, stored as 0. As 11 is odd, a
  // value comes back only after 256 steps.
  for (std::size_t k = 0; k < PALETTE_SIZE; ++k)
    p.palette[k] = static_cast<std::uint8_t>(k * 11 + 3);
  // A height of 0 leaves the indices empty and the loops below idle, which the height_zero shape
  // relies on.
  p.indices.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      // Rows lie one after another without padding, and only the low 8 bits of the painted value
      // are kept.
      p.indices[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(paint(x, y));
    }
  }
  return p;
}

// One decoder seed before encoding; the name also becomes its file name.
struct Shape {
  std::string name;
  Picture picture;
  EncodeOptions options;
};

// The order is part of the contract: main picks records 0, 4, 6 and 9 by position for the archive
// seeds, so a new shape belongs at the end unless those numbers change too.
std::vector<Shape> shapes() {
  std::vector<Shape> s;
  EncodeOptions plain;
  EncodeOptions no_chains;
  no_chains.chains = false;
  EncodeOptions reversed;
  reversed.order = StreamOrder::ColourThenChain;
  reversed.gap_after_mask = 3;  // odd offsets
  reversed.gap_between = 5;
  reversed.gap_fill = 0xEE;
  reversed.header_byte4 = 0x12;
  reversed.header_byte8 = 0x34;
  EncodeOptions overshoot;
  overshoot.overshoot = 7;

  s.push_back({"one_pixel", picture(1, 1, [](int, int) { return 0x42; }), plain});
  s.push_back({"one_span", picture(9, 5, [](int, int) { return 7; }), plain});
  // The indices count from 0 to 63, so no pixel equals the one before it, and chains are switched
  // off for this record.
  s.push_back(
      {"every_pixel_a_span", picture(16, 4, [](int x, int y) { return x + 16 * y; }), no_chains});
  // x + 7 * y is the pixel's number in the picture, so runs of five ignore row ends: pixels 5 to 9
  // cover the last two of row 0 and the first three of row 1.
  s.push_back(
      {"wrapping_spans", picture(7, 6, [](int x, int y) { return (x + 7 * y) / 5; }), plain});
  // Blocks of 4 x 3 pixels keep each colour edge in the same column for three rows, with the same
  // index.
  s.push_back({"chains", picture(32, 24, [](int x, int y) { return (x / 4 + y / 3) % 5; }), plain});
  // The nines move one pixel to the left with each row, so their edges slant instead of standing
  // in one column.
  s.push_back({"diagonals",
               picture(24, 24, [](int x, int y) { return (x + y) % 3 == 0 ? 9 : x % 7; }), plain});
  s.push_back(
      {"streams_reversed", picture(20, 10, [](int x, int y) { return (x * y) % 6; }), reversed});
  // The last row holds 0 to 7 after a row of ones, so each of the final eight pixels differs from
  // the one before it, up to the very last.
  s.push_back({"ends_in_span_starts", picture(8, 3, [](int x, int y) { return y == 2 ? x : 1; }),
               overshoot});
  s.push_back({"height_zero", picture(10, 0, [](int, int) { return 0; }), plain});
  s.push_back(
      {"half_width_512", picture(512, 4, [](int x, int y) { return (x / 16 + y) % 4; }), plain});
  s.push_back({"half_width_640", picture(640, 3, [](int x, int) { return x / 40; }), plain});
  // 491 * 317 is 155,647 pixels; the round-trip seed of the same name uses the same size.
  s.push_back(
      {"largest", picture(491, 317, [](int x, int y) { return (x / 37 + y / 29) % 8; }), plain});
  return s;
}

// The first 16 bytes of the mask, chain and colour streams of a 4 x 3 picture whose spans begin
// at pixels 0, 2, 5, 6 and 9; the first span's chain reaches pixels 5 and 9.
Bytes worked_example() {
  // The twelve bytes after the header are three streams of four bytes each.
  Bytes r(RECORD_HEADER_SIZE + 12, 0);
  put_be16(r, 0, 4);
  put_be16(r, 2, 3);
  // Both offsets count from the start of the record: the first stream lies at 524, so the others
  // follow at 524 + 4 = 528 and 528 + 4 = 532.
  put_be24(r, 5, 528);
  put_be24(r, 9, 532);
  for (std::size_t k = 0; k < PALETTE_SIZE; ++k) r[12 + k] = static_cast<std::uint8_t>(k);
  put_bytes(r, 524, {0x01, 0x51, 0x00, 0x00, 0xBA, 0x00, 0x00, 0x00, 0x10, 0x20, 0x30, 0x00});
  return r;
}

// Round-trip input: options, width, height, palette seed, then paint bytes (see
// round_trip_check.cpp).
Bytes round_trip_input(std::uint8_t flags, std::uint16_t width, std::uint16_t height,
                       const Bytes& paint) {
  Bytes b;
  b.push_back(flags);
  // Only the flags tell which optional bytes are present, so their order here must match the
  // reader's. Flags 0x0D, for example, give 0D 03 05 CC, and the width follows at once.
  if (flags & 0x04) b.push_back(3);
  if (flags & 0x08) b.push_back(5);
  // One fill byte serves both gaps, so it appears once if either gap bit is set.
  if (flags & 0x0C) b.push_back(0xCC);
  if (flags & 0x10) {
    b.push_back(0xAB);
    b.push_back(0xCD);
  }
  if (flags & 0x20) b.push_back(9);
  put_be16(b, b.size(), width);
  put_be16(b, b.size(), height);
  b.push_back(0x5D);
  b.insert(b.end(), paint.begin(), paint.end());
  return b;
}

// Sector-table walker input: the category, k, the table of k + 1 sector numbers, the archive.
Bytes table_walk_input(std::uint8_t selector, const std::vector<std::uint16_t>& sectors,
                       const Bytes& archive) {
  // The braces make a vector of one byte with this value, not a vector of `selector` bytes.
  Bytes b{selector};
  // The closing number is not counted as an entry. `sectors` must hold at least that number, or
  // the subtraction would wrap below zero.
  put_be16(b, 1, static_cast<std::uint32_t>(sectors.size() - 1));
  for (std::uint16_t s : sectors) put_be16(b, b.size(), s);
  b.insert(b.end(), archive.begin(), archive.end());
  return b;
}

// An archive that holds `records` one after another, each in whole sectors of its own, from
// sector `first`; `sectors` gets the table of their sector numbers and the closing one.
Bytes sector_archive(const std::vector<Bytes>& records, std::uint16_t first,
                     std::vector<std::uint16_t>& sectors) {
  // The sectors before `first` stay zero. `sectors` is appended to and not cleared, so the caller
  // hands in an empty one.
  Bytes archive(first * SECTOR_SIZE, 0);
  std::uint16_t at = first;
  for (const Bytes& r : records) {
    sectors.push_back(at);
    put_bytes(archive, at * SECTOR_SIZE, r);
    // From sector 1, records of 1 and SECTOR_SIZE + 1 bytes give the table 1, 2, 4: the second
    // starts at 2 and fills two sectors.
    at = static_cast<std::uint16_t>(at + sectors_for(r.size()));
    // Padding to the sector's end makes the archive as long as the closing number says, even after
    // the last record.
    archive.resize(at * SECTOR_SIZE, 0);
  }
  sectors.push_back(at);
  return archive;
}

// A bundle of the given items, in entry order; an item shorter than a picture item is padded.
Bytes bundle(const std::vector<Bytes>& items, bool reverse_layout) {
  // Four bytes of header with the item count at byte 2, then eight bytes per entry. No items give
  // four zero bytes.
  Bytes b(4 + 8 * items.size(), 0);
  put_be16(b, 2, static_cast<std::uint32_t>(items.size()));
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    order[i] = reverse_layout ? items.size() - 1 - i : i;
  // Only the order of the data changes; entry i still describes item i. With two items reversed,
  // item 1 lies at 4 + 16 = 20 and item 0 behind it, so the offsets fall as the entries rise.
  for (std::size_t i : order) {
    // Taken before the item is appended, since the current end is where the item will start.
    const std::size_t offset = b.size();
    put_bytes(b, offset, items[i]);
    put_be24(b, 4 + 8 * i + 1, static_cast<std::uint32_t>(offset));
    put_be24(b, 4 + 8 * i + 5, static_cast<std::uint32_t>(items[i].size()));
  }
  return b;
}

// Works on a copy, so the caller's record keeps its length; one that is already long enough comes
// back unchanged.
Bytes padded(Bytes record, std::size_t size) {
  if (record.size() < size) record.resize(size, 0);
  return record;
}

// One directory slot together with the record that its sector number and size will point to.
struct DirectoryEntry {
  std::string name;  // the whole 16-byte field
  Bytes record;
};

Bytes directory_archive(const std::vector<DirectoryEntry>& entries) {
  // The directory has its full size however few entries it holds; unused slots and name bytes stay
  // zero.
  Bytes archive(DIRECTORY_SIZE, 0);
  put_be16(archive, 2, static_cast<std::uint32_t>(entries.size()));
  // Records start at the first whole sector behind the directory.
  std::size_t sector = sectors_for(DIRECTORY_SIZE);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t at = 4 + DIRECTORY_ENTRY_SIZE * i;
    // Within an entry the sector number is at byte 2, the size at byte 5 and the name from byte 8.
    put_be16(archive, at + 2, static_cast<std::uint32_t>(sector));
    put_be24(archive, at + 5, static_cast<std::uint32_t>(entries[i].record.size()));
    // A longer name is cut at 16 bytes; a shorter one keeps the zeros behind it.
    for (std::size_t k = 0; k < 16 && k < entries[i].name.size(); ++k) {
      archive[at + 8 + k] = static_cast<std::uint8_t>(entries[i].name[k]);
    }
    put_bytes(archive, sector * SECTOR_SIZE, entries[i].record);
    sector += sectors_for(entries[i].record.size());
    archive.resize(sector * SECTOR_SIZE, 0);
  }
  return archive;
}

}  // namespace

// Manifests as extract writes them: one with every optional field both there and not (a
// picture of a bundle, a skipped one, a renamed one, an archive inside a disc image), and one
// with no archive at all.
void write_manifest_seeds(const fs::path& dir) {
  Manifest full;
  full.version = "0.2.0";
  full.sources = {{"disc", "folder"}, {"game.cue", "image"}};
  full.options = {"png", false, {"CHARCG", "SSCG"}};
  ManifestArchive charcg{"CHARCG", 0, "disc/CHARCG.PAK", "CHARCG", 1 << 20, 0x89ABCDEFu, {},
                         {},       {}};
  // These initialisers go by position, so they must follow the declaration order of the manifest's
  // types.
  charcg.pictures.push_back({"CHARCG/CHARCG000.png", "CHARCG000", std::nullopt, 0, 1, 2048, 6144,
                             0x80000001u, 320, 240, "written", std::nullopt, 20534, 0x1234ABCDu,
                             1766650000123456789, 0});
  charcg.pictures.push_back({std::nullopt, "CHARCG001", std::nullopt, 0, 2, 8192, 300, 7, 0, 0,
                             "skipped", "picture record is truncated", std::nullopt, std::nullopt,
                             std::nullopt, 1536});
  charcg.skipped_units.push_back({"CHARCG bundle 3", 3, "bundle holds no item count"});
  ManifestArchive sscg{"SSCG", 1, "SSCG.PAK", "SSCG", 99, 1, {}, {}, {}};
  sscg.image = ManifestImageExtent{"game.cue", "game.bin", 1, "MODE1/2352", 1234, 99};
  sscg.pictures.push_back({"SSCG/BG01~2.png", "BG01~2", "BG01", 4, std::nullopt, 2048, 3512, 1, 640,
                           0, "empty", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt});
  // The archives are copied here, so their pictures and skipped units must be complete by now.
  full.archives = {charcg, sscg};
  Manifest none;
  none.version = "0.2.0";
  // The pairs hold references, so the manifests are not copied and must outlive the loop.
  for (const auto& [name, manifest] :
       {std::pair<const char*, const Manifest&>{"full", full}, {"no_archives", none}}) {
    const std::string text = manifest_to_json(manifest);
    write_seed(dir, name, Bytes(text.begin(), text.end()));
  }
}

// Pictures as extract writes them, for the picture reader: palette PNGs and a BMP, and an
// RGB PNG of the half-width mode.
void write_picture_seeds(const fs::path& dir) {
  // Hides the outer Shape within this function: here only a name and a size are needed, as no
  // record is encoded.
  struct Shape {
    const char* name;
    std::int32_t width, height;
  };
  for (const Shape& s : {Shape{"one_pixel", 1, 1}, Shape{"wide", 64, 3}, Shape{"tall", 3, 40}}) {
    // Three bytes per pixel, so that one buffer is large enough for the RGB writer as well as the
    // palette writers.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(s.width * s.height) * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
    RunState state;
    // The state only points into `pixels`, so every writer has to run within this pass of the
    // loop.
    state.pixels = pixels.data();
    state.width = s.width;
    state.height = s.height;
    for (std::size_t i = 0; i < PALETTE_SIZE; ++i) state.palette[i] = static_cast<std::uint8_t>(i);
    const auto seed = [&](const std::string& name, auto write) {
      Bytes bytes;
      // The callback captures nothing and finds its target through the context pointer, here
      // `bytes`. It appends each piece and returns true, so the seed is gathered in memory and
      // written once the writer is done.
      ByteSink sink{[](void* context, const void* data, std::size_t size) {
                      auto* out = static_cast<Bytes*>(context);
                      const auto* begin = static_cast<const std::uint8_t*>(data);
                      out->insert(out->end(), begin, begin + size);
                      return true;
                    },
                    &bytes, false};
      write(sink);
      write_seed(dir, name, bytes);
    };
    seed(std::string(s.name) + ".png",
         [&](ByteSink& sink) { (void)write_palette_png(state, sink); });
    seed(std::string(s.name) + "_rgb.png",
         [&](ByteSink& sink) { (void)write_rgb_png(state, sink); });
    seed(std::string(s.name) + ".bmp", [&](ByteSink& sink) { write_palette_bmp(state, sink); });
  }
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds <dir>\n");
    return 2;
  }
  const fs::path root = argv[1];
  const std::vector<Shape> all = shapes();
  std::vector<Bytes> records;
  for (const Shape& s : all) {
    records.push_back(encode_picture(s.picture, s.options));
    write_seed(root / "decode", s.name, records.back());
  }
  write_seed(root / "decode", "worked_example", worked_example());
  // References into `records`: it must not grow from here on, or they would dangle.
  const Bytes& small_a = records[4];  // chains
  const Bytes& small_b = records[6];  // streams reversed
  const Bytes& tiny = records[0];     // one pixel
  const Bytes& wide = records[9];     // 512 wide

  const fs::path rt = root / "round_trip";
  write_seed(rt, "one_pixel", round_trip_input(0, 1, 1, {0x00, 0x42}));
  write_seed(rt, "stripes",
             round_trip_input(0, 24, 16, {0x05, 1, 0x05, 2, 0x0B, 3, 0x40, 4, 0x80, 0x80, 0x80}));
  write_seed(rt, "no_chains_gaps",
             round_trip_input(0x0D, 13, 9, {0x02, 7, 0x00, 8, 0x81, 0x03, 9, 0xC0}));
  // 0x3E sets both gap bits, the header bit and the overshoot bit, so all the optional bytes are
  // present: 3E 03 05 CC AB CD 09 come before the width.
  write_seed(rt, "reversed_header_overshoot",
             round_trip_input(0x3E, 6, 5, {0x00, 1, 0x00, 2, 0x00, 3, 0x00, 4}));
  write_seed(rt, "height_zero", round_trip_input(0, 300, 0, {}));
  write_seed(rt, "wide", round_trip_input(0, 640, 6, {0x3F, 1, 0x3F, 2, 0x7F, 3, 0xC0}));
  write_seed(rt, "largest", round_trip_input(0, 491, 317, {0x40, 1, 0x10, 2, 0xC0, 0xC0}));

  const fs::path st = root / "sector_table";
  // Bit 7 of the selector asks for the half-width mode, and then the 512-wide record takes the
  // third place; the lower bits choose the category.
  for (const auto& [name, selector] : {std::pair<const char*, std::uint8_t>{"BGCG", 0x00},
                                       {"EVENTCG", 0x01},
                                       {"BGCG_half_width", 0x80}}) {
    // Fresh for each archive, because sector_archive appends to it; it must be filled before
    // table_walk_input reads it.
    std::vector<std::uint16_t> sectors;
    const Bytes archive =
        sector_archive({small_a, tiny, selector & 0x80 ? wide : small_b}, 1, sectors);
    write_seed(st, std::string(name) + "_three_pictures",
               table_walk_input(selector, sectors, archive));
  }
  // A single number is only the closing entry, so k is 0 and no entry is visited.
  write_seed(st, "empty_table", table_walk_input(0, {5}, Bytes(2048, 0)));

  const fs::path bw = root / "bundles";
  for (const auto& [name, selector] : {std::pair<const char*, std::uint8_t>{"CHARCG", 0x00},
                                       {"PORT", 0x01},
                                       {"TELOPCG", 0x02},
                                       {"TELOPCG_half_width", 0x82}}) {
    // The first item is one byte short of the smallest picture item and the second is padded up to
    // that minimum, so both sides of the limit occur in one bundle.
    const Bytes first =
        bundle({Bytes(MIN_PICTURE_ITEM - 1, 0x11), padded(tiny, MIN_PICTURE_ITEM), small_a}, false);
    // Laid out in reverse, so that item offsets do not rise with the entry order.
    const Bytes second = bundle({small_b, selector & 0x80 ? wide : small_a}, true);
    const Bytes empty = bundle({}, false);
    std::vector<std::uint16_t> sectors;
    const Bytes archive =
        sector_archive(selector == 0x01 ? std::vector<Bytes>{first}  // PORT has one bundle
                                        : std::vector<Bytes>{first, second, empty},
                       0, sectors);
    write_seed(bw, std::string(name) + "_bundles", table_walk_input(selector, sectors, archive));
  }

  const fs::path dw = root / "directory";
  // The names vary on purpose: lower case, several dots, a leading dot, and two that share BG01
  // before the dot.
  const Bytes archive = directory_archive({
      {"BG01.BMP", small_a},
      {"lower.bmp", tiny},
      {"A.B.C", small_b},
      {".hidden", tiny},
      {"BG01.OTHER", tiny},
  });
  // The directory walker's input has a single byte before the archive, with no k and no sector
  // table; 0x80 further down turns on the half-width mode.
  Bytes plain{0x00};
  plain.insert(plain.end(), archive.begin(), archive.end());
  write_seed(dw, "five_entries", plain);
  const Bytes wide_archive = directory_archive({{"WIDE.BMP", wide}});
  Bytes truecolour{0x80};
  truecolour.insert(truecolour.end(), wide_archive.begin(), wide_archive.end());
  write_seed(dw, "half_width", truecolour);
  // One zero mode byte and a whole directory of zeros, whose entry count is therefore 0.
  write_seed(dw, "empty_directory", Bytes(1 + DIRECTORY_SIZE, 0));

  write_manifest_seeds(root / "manifest");
  write_picture_seeds(root / "picture");
  return 0;
}
