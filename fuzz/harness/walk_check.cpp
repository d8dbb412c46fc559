#include "harness/walk_check.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/index_block.h"
#include "base/memory_source.h"
#include "codec/decoder.h"
#include "commands/classic/classic_consumer.h"
#include "output/emit.h"
#include "output/naming.h"
#include "support/run_buffers.h"
#include "walkers/bundle_format.h"
#include "walkers/directory_format.h"
#include "walkers/sscg_name.h"
#include "walkers/walk.h"

namespace fs = std::filesystem;

namespace {

// The output directory lies this many levels below the scratch root, so that a name that
// climbs out of it with "../" still lands inside the tree the check looks at.
constexpr int OUTPUT_DEPTH = 8;

// The directory walker's 1,280-byte directory holds at most this many entries.
constexpr std::size_t MAX_DIRECTORY_ENTRIES = 53;

constexpr std::size_t BITMAP_FILE_HEADER_SIZE = 14;

struct Scratch {
  fs::path root;
  fs::path out;
  std::vector<fs::path> chain;  // the directories from the root down to out
};

fs::path scratch_base() {
  if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') return tmp;
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec)) return "/dev/shm";
  return "/tmp";
}

void remove_scratch();

const Scratch& scratch() {
  static const Scratch s = [] {
    Scratch made;
    made.root = scratch_base() / ("pak2bmp-fuzz-" + std::to_string(getpid()));
    fs::path dir = made.root;
    made.chain.push_back(dir);
    for (int level = 0; level < OUTPUT_DEPTH; ++level) {
      dir /= "d" + std::to_string(level);
      made.chain.push_back(dir);
    }
    made.out = dir / "out";
    made.chain.push_back(made.out);
    fs::create_directories(made.out);
    return made;
  }();
  // Registered once `s` is complete, so that it runs before `s` is destroyed.
  [[maybe_unused]] static const int removal = std::atexit(remove_scratch);
  return s;
}

void remove_scratch() {
  std::error_code ec;
  fs::remove_all(scratch().root, ec);
}

struct Case {
  bool truecolour = false;
  CatalogueRow row{};
  std::vector<std::uint8_t> table;  // the visited entries and the closing entry
  std::vector<std::uint8_t> archive;
};

std::vector<CatalogueRow> rows_of(WalkerKind kind) {
  std::vector<CatalogueRow> rows;
  for (const CatalogueRow& row : CATALOGUE) {
    if (row.walker == kind) rows.push_back(row);
  }
  return rows;
}

Case split_case(WalkerKind kind, const std::uint8_t* data, std::size_t size) {
  Case c;
  std::size_t at = 0;
  const std::uint8_t selector = size > at ? data[at++] : 0;
  c.truecolour = (selector & 0x80) != 0;
  const std::vector<CatalogueRow> rows = rows_of(kind);
  c.row = rows[(selector & 0x7F) % rows.size()];
  if (kind != WalkerKind::Directory) {
    std::uint16_t k = 0;
    if (size >= at + 2) k = static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
    at = std::min(size, at + 2);
    const std::int32_t entries = (c.row.table_end - c.row.table_first) / 2;
    const std::int32_t visited = k % (entries + 1);
    c.row.table_end = c.row.table_first + 2 * visited;
    const std::size_t table_size = std::min<std::size_t>(2 * visited + 2, size - at);
    c.table.assign(data + at, data + at + table_size);
    at += table_size;
  }
  c.archive.assign(data + at, data + size);
  return c;
}

bool is_upper_hex(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F');
}

// prefix, two or three upper-case hexadecimal digits, ".BMP".
bool is_numbered_name(std::string_view name, std::string_view prefix) {
  constexpr std::string_view ext = ".BMP";
  if (!name.starts_with(prefix) || !name.ends_with(ext)) return false;
  const std::string_view digits =
      name.substr(prefix.size(), name.size() - prefix.size() - ext.size());
  return (digits.size() == 2 || digits.size() == 3) &&
         std::all_of(digits.begin(), digits.end(), is_upper_hex);
}

std::string whole_bitmap(const fs::path& file) {
  std::error_code ec;
  const std::uintmax_t length = fs::file_size(file, ec);
  std::ifstream in(file, std::ios::binary);
  unsigned char header[BITMAP_FILE_HEADER_SIZE] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  if (ec || !in || header[0] != 'B' || header[1] != 'M') {
    return "not a bitmap: " + file.filename().string();
  }
  const std::uint32_t stated =
      header[2] | header[3] << 8 | header[4] << 16 | static_cast<std::uint32_t>(header[5]) << 24;
  if (stated != length) return "a bitmap of the wrong length: " + file.filename().string();
  return "";
}

// Looks at everything in the scratch tree: returns the names of the files directly in the
// output directory, or a fault in `fault`.
std::vector<std::string> files_written(std::string& fault) {
  const Scratch& s = scratch();
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(s.root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const fs::path& p = it->path();
    const bool on_chain = std::find(s.chain.begin(), s.chain.end(), p) != s.chain.end();
    if (on_chain && it->is_directory() && !it->is_symlink()) continue;
    if (p.parent_path() == s.out && it->is_regular_file() && !it->is_symlink()) {
      names.push_back(p.filename().string());
      if (fault.empty()) fault = whole_bitmap(p);
      continue;
    }
    if (fault.empty()) fault = "wrote outside the output directory: " + p.string();
  }
  if (ec && fault.empty()) fault = "could not look at the scratch directory: " + ec.message();
  return names;
}

// Removes the files of the case. Only after a fault can there be anything else to clear, and
// then the whole tree is built afresh.
void clear_scratch(const std::vector<std::string>& names, bool after_fault) {
  const Scratch& s = scratch();
  std::error_code ec;
  if (!after_fault) {
    for (const std::string& name : names) fs::remove(s.out / name, ec);
    return;
  }
  fs::remove_all(s.root, ec);
  fs::create_directories(s.out, ec);
}

std::uint32_t be(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int k = 0; k < bytes; ++k) v = v << 8 | p[k];
  return v;
}

// Whether decode_picture accepts the `size` bytes at `record`, decoded on its own.
bool decodes(const std::uint8_t* record, std::size_t size) {
  static const std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[PIXELS_SIZE]);
  static const std::unique_ptr<std::uint8_t[]> mask(new std::uint8_t[MASK_SIZE]);
  const std::vector<std::uint8_t> copy(record, record + size);
  RunState state;
  state.pixels = pixels.get();
  state.mask = mask.get();
  return decode_picture(state, copy.data(), copy.size()).ok();
}

// A picture whose archive bytes keep every limit of the walker: its file must exist exactly
// when its record decodes.
struct Expected {
  std::string name;
  bool written;
};

// One archive range [start, start + length) that lies whole in the archive and fits the chunk
// buffer; otherwise the walker may skip it, stop or use what it could read.
bool range_within_limits(const Case& c, std::int64_t start, std::int64_t length) {
  return length > 0 && length <= static_cast<std::int64_t>(CHUNK_SIZE) &&
         start + length <= static_cast<std::int64_t>(c.archive.size());
}

std::vector<Expected> sector_table_expectations(const Case& c, const IndexBlock& index) {
  std::vector<Expected> expected;
  std::int32_t number = c.row.numbering_base;
  for (std::int32_t p = c.row.table_first; p < c.row.table_end; p += 2, ++number) {
    const std::int64_t start = std::int64_t{be(index.bytes + p, 2)} * SECTOR_SIZE;
    const std::int64_t length = std::int64_t{be(index.bytes + p + 2, 2)} * SECTOR_SIZE - start;
    if (!range_within_limits(c, start, length)) continue;
    expected.push_back({make_output_name(c.row.prefix, number),
                        decodes(c.archive.data() + start, static_cast<std::size_t>(length))});
  }
  return expected;
}

// The output name of a directory entry when its name field holds a plain file name (letters,
// digits, "_" and "-", then a "."), else nothing: what other names become is the walker's
// choice. A plain name that Windows takes for a device gets its "_" in front.
std::optional<std::string> plain_name(const std::uint8_t* field) {
  std::string name;
  for (std::size_t k = 0; k < NAME_FIELD_SIZE; ++k) {
    const char ch = static_cast<char>(field[k]);
    if (ch == '.') return is_device_name(name) ? "_" + name : name;
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_' && ch != '-') break;
    name += ch;
  }
  return std::nullopt;
}

std::vector<Expected> directory_expectations(const Case& c) {
  std::vector<Expected> expected;
  const std::size_t read = std::min(c.archive.size(), DIRECTORY_SIZE);
  if (read < DIRECTORY_HEADER_SIZE) return expected;
  const std::size_t count = be(c.archive.data() + 2, 2);
  std::vector<std::optional<std::string>> names;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = DIRECTORY_HEADER_SIZE + DIRECTORY_ENTRY_SIZE * i;
    if (at + DIRECTORY_ENTRY_SIZE > read) break;
    names.push_back(plain_name(c.archive.data() + at + DIRECTORY_NAME_FIELD));
  }
  // Only a plain name that no other entry could also come out as gives a sure expectation.
  if (std::any_of(names.begin(), names.end(), [](const auto& n) { return !n.has_value(); })) {
    return expected;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (std::count(names.begin(), names.end(), names[i]) != 1) continue;
    const std::uint8_t* entry = c.archive.data() + DIRECTORY_HEADER_SIZE + DIRECTORY_ENTRY_SIZE * i;
    const std::int64_t start = std::int64_t{be(entry + 2, 2)} * SECTOR_SIZE;
    const std::int64_t length = be(entry + 5, 3);
    if (!range_within_limits(c, start, length)) continue;
    expected.push_back(
        {*names[i] + ".BMP", decodes(c.archive.data() + start, static_cast<std::size_t>(length))});
  }
  return expected;
}

// For the bundle walker the numbering runs on across bundles, so only a walk whose every bundle
// keeps the limits gives sure names: each bundle lies whole in the archive and fits the chunk
// buffer, its entries lie within it, and every picture item (544 bytes or more) lies within the
// bundle, fits the item buffer and decodes. Then the picture items, in entry order, take the
// numbers one after another. Otherwise nothing is expected.
// Numbers from here on would wrap round to the names of earlier ones.
constexpr std::int32_t TWO_DIGIT_NUMBERS = 256;

std::vector<Expected> bundle_expectations(const Case& c, const IndexBlock& index) {
  std::vector<Expected> expected;
  std::int32_t number = c.row.numbering_base;
  for (std::int32_t p = c.row.table_first; p < c.row.table_end; p += 2) {
    const std::int64_t start = std::int64_t{be(index.bytes + p, 2)} * SECTOR_SIZE;
    const std::int64_t length = std::int64_t{be(index.bytes + p + 2, 2)} * SECTOR_SIZE - start;
    if (!range_within_limits(c, start, length)) return {};
    const std::uint8_t* bundle = c.archive.data() + start;
    const std::size_t count = be(bundle + 2, 2);
    if (BUNDLE_HEADER_SIZE + BUNDLE_ENTRY_SIZE * count > static_cast<std::size_t>(length)) {
      return {};
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* entry = bundle + BUNDLE_HEADER_SIZE + BUNDLE_ENTRY_SIZE * i;
      const std::size_t offset = be(entry + 1, 3);
      const std::size_t size = be(entry + 5, 3);
      if (size < MIN_PICTURE_ITEM) continue;
      if (offset + size > static_cast<std::size_t>(length) || size > ITEM_SIZE ||
          !decodes(bundle + offset, size)) {
        return {};
      }
      expected.push_back({make_output_name(c.row.prefix, number++), true});
    }
  }
  const std::int32_t numbers = number - c.row.numbering_base;
  if (numbers > (c.row.numbering_base == 0 ? TWO_DIGIT_NUMBERS : c.row.numbering_base)) return {};
  return expected;
}

// The work a walk would take, in pixels of the pictures it would decode and write, reckoned
// from the headers of the records it would meet (a picture costs at least PICTURE_OVERHEAD).
// Bundle entries may all point at one small record of a large picture, so a case of a few
// kilobytes can ask for thousands of pictures: minutes of the same code, which a fuzz case
// can't afford. Cases above WALK_BUDGET are passed over.
constexpr std::int64_t PICTURE_OVERHEAD = 4096;
constexpr std::int64_t WALK_BUDGET = 64 * static_cast<std::int64_t>(MASK_SIZE);

// What the walker reads of one range: at most the chunk buffer, at most what the archive holds.
std::int64_t bytes_read(const Case& c, std::int64_t start, std::int64_t length) {
  const auto archive = static_cast<std::int64_t>(c.archive.size());
  if (length <= 0 || start >= archive) return 0;
  return std::min({length, static_cast<std::int64_t>(CHUNK_SIZE), archive - start});
}

std::int64_t picture_cost(const std::uint8_t* record, std::int64_t available) {
  if (available < 4) return PICTURE_OVERHEAD;
  const std::int64_t pixels = std::int64_t{be(record, 2)} * be(record + 2, 2);
  return PICTURE_OVERHEAD + std::min(pixels, static_cast<std::int64_t>(MASK_SIZE));
}

std::int64_t walk_cost(WalkerKind kind, const Case& c, const IndexBlock& index) {
  if (kind == WalkerKind::Directory) return 0;  // at most 53 pictures
  std::int64_t cost = 0;
  for (std::int32_t p = c.row.table_first; p < c.row.table_end && cost <= WALK_BUDGET; p += 2) {
    const std::int64_t start = std::int64_t{be(index.bytes + p, 2)} * SECTOR_SIZE;
    const std::int64_t length = std::int64_t{be(index.bytes + p + 2, 2)} * SECTOR_SIZE - start;
    const std::int64_t read = bytes_read(c, start, length);
    const std::uint8_t* bytes = c.archive.data() + std::min<std::size_t>(start, c.archive.size());
    if (kind == WalkerKind::SectorTable) {
      cost += picture_cost(bytes, read);
      continue;
    }
    if (read < static_cast<std::int64_t>(BUNDLE_HEADER_SIZE)) continue;
    const std::int64_t entries = std::min<std::int64_t>(
        be(bytes + 2, 2), (read - static_cast<std::int64_t>(BUNDLE_HEADER_SIZE)) /
                              static_cast<std::int64_t>(BUNDLE_ENTRY_SIZE));
    for (std::int64_t i = 0; i < entries && cost <= WALK_BUDGET; ++i) {
      const std::uint8_t* entry = bytes + BUNDLE_HEADER_SIZE + BUNDLE_ENTRY_SIZE * i;
      if (be(entry + BUNDLE_ITEM_SIZE_FIELD, 3) < MIN_PICTURE_ITEM) continue;
      const std::int64_t offset = be(entry + 1, 3);
      cost += offset < read ? picture_cost(bytes + offset, read - offset) : PICTURE_OVERHEAD;
    }
  }
  return cost;
}

std::string check_expectations(const std::vector<Expected>& expected,
                               const std::vector<std::string>& names) {
  for (const Expected& e : expected) {
    const bool found = std::find(names.begin(), names.end(), e.name) != names.end();
    if (found && !e.written) return "wrote a picture whose record is refused: " + e.name;
    if (!found && e.written) return "no file for a picture that decodes: " + e.name;
  }
  return "";
}

}  // namespace

std::string check_walk(WalkerKind kind, const std::uint8_t* data, std::size_t size) {
  static RunBuffers buffers;
  const Scratch& s = scratch();
  Case c = split_case(kind, data, size);

  buffers.fill(0);
  RunState state = buffers.state;
  std::copy(c.table.begin(), c.table.end(), state.index->bytes + c.row.table_first);
  if (walk_cost(kind, c, *state.index) > WALK_BUDGET) return "";
  state.output_dir = s.out.string() + "/";
  state.truecolour_mode = c.truecolour;
  const std::span<const std::uint8_t> archive_bytes(c.archive);
  const ByteSource archive = memory_source(archive_bytes);

  ClassicConversion conversion{&state};
  const WalkInput input{c.row, *state.index, archive, {state.chunk, state.item}};
  const bool failure = walk_archive(input, classic_consumer(conversion)) == WalkStep::Stop;
  const std::int32_t skipped = conversion.skipped;

  std::string fault;
  const std::vector<std::string> names = files_written(fault);
  clear_scratch(names, !fault.empty());
  if (!fault.empty()) return fault;
  if (skipped < 0) return "a negative count of skipped units";

  if (kind == WalkerKind::Directory) {
    if (names.size() > MAX_DIRECTORY_ENTRIES) return "more files than the directory holds entries";
    return failure ? "" : check_expectations(directory_expectations(c), names);
  }
  for (const std::string& name : names) {
    if (!is_numbered_name(name, c.row.prefix))
      return "a file not named by prefix and number: " + name;
  }
  if (kind == WalkerKind::Bundle && !failure) {
    const std::vector<Expected> expected = bundle_expectations(c, *state.index);
    if (!expected.empty() && names.size() != expected.size()) {
      return "a walk within the limits wrote other files than its picture items";
    }
    return check_expectations(expected, names);
  }
  if (kind == WalkerKind::SectorTable) {
    const std::size_t entries = static_cast<std::size_t>(c.row.table_end - c.row.table_first) / 2;
    const std::size_t accounted = names.size() + static_cast<std::size_t>(skipped);
    if (accounted > entries) return "more files and skips than table entries";
    if (!failure && accounted != entries) return "an entry gave neither a file nor a skip";
    if (!failure) {
      return check_expectations(sector_table_expectations(c, *state.index), names);
    }
  }
  return "";
}
