#include "harness/walk_check.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "harness/fuzz_buffers.h"
#include "walkers/walkers.h"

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
    std::atexit(remove_scratch);
    return made;
  }();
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

// An empty buffer can't be opened with fmemopen; a stream over /dev/null reads the same.
std::FILE* open_archive(std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return std::fopen("/dev/null", "rb");
  return fmemopen(bytes.data(), bytes.size(), "rb");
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

}  // namespace

std::string check_walk(WalkerKind kind, const std::uint8_t* data, std::size_t size) {
  static FuzzBuffers buffers;
  const Scratch& s = scratch();
  Case c = split_case(kind, data, size);

  RunState state;
  buffers.attach(state, 0);
  std::copy(c.table.begin(), c.table.end(), state.index->bytes + c.row.table_first);
  state.output_dir = s.out.string() + "/";
  state.truecolour_mode = c.truecolour;
  state.archive = open_archive(c.archive);
  if (state.archive == nullptr) return "could not open the archive stream";

  WalkOutcome outcome;
  switch (kind) {
    case WalkerKind::SectorTable:
      outcome = walk_sector_table(state, c.row);
      break;
    case WalkerKind::Bundle:
      outcome = walk_bundles(state, c.row);
      break;
    case WalkerKind::Directory:
      outcome = walk_directory(state);
      break;
  }
  std::fclose(state.archive);

  std::string fault;
  const std::vector<std::string> names = files_written(fault);
  clear_scratch(names, !fault.empty());
  if (!fault.empty()) return fault;
  if (outcome.skipped < 0) return "a negative count of skipped units";

  if (kind == WalkerKind::Directory) {
    if (names.size() > MAX_DIRECTORY_ENTRIES) return "more files than the directory holds entries";
    return "";
  }
  for (const std::string& name : names) {
    if (!is_numbered_name(name, c.row.prefix))
      return "a file not named by prefix and number: " + name;
  }
  if (kind == WalkerKind::SectorTable) {
    const std::size_t entries = static_cast<std::size_t>(c.row.table_end - c.row.table_first) / 2;
    const std::size_t accounted = names.size() + static_cast<std::size_t>(outcome.skipped);
    if (accounted > entries) return "more files and skips than table entries";
    if (!outcome.failure && accounted != entries) return "an entry gave neither a file nor a skip";
  }
  return "";
}
