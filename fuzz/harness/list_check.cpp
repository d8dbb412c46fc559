/*
 * Turns fuzz bytes into a catalogue row, a sector table and an archive, lists that archive twice
 * and tests the result. The first listing is compared with the second, then each of its pictures
 * is checked against the archive's own bytes, and last its stem against those already seen. The
 * archive is a view into the input, while the row and index block belong to the case, so
 * shortening a table leaves the shared catalogue alone.
 */
#include "harness/list_check.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include "base/big_endian.h"
#include "base/index_block.h"
#include "base/memory_source.h"
#include "base/run_state.h"
#include "commands/list/list.h"

namespace {

struct ListCase {
  CatalogueRow row{};
  std::unique_ptr<IndexBlock> index = std::make_unique<IndexBlock>();
  std::span<const std::uint8_t> archive;
};

// The split of walk_check.h: a selector byte, the visited entry count and the table, then the
// archive.
ListCase split(WalkerKind kind, const std::uint8_t* data, std::size_t size) {
  ListCase c;
  // Table entries that a short input doesn't supply stay zero, so a case gives the same table on
  // every run.
  std::memset(c.index->bytes, 0, sizeof c.index->bytes);
  std::vector<CatalogueRow> rows;
  for (const CatalogueRow& row : CATALOGUE) {
    if (row.walker == kind) rows.push_back(row);
  }
  std::size_t at = 0;
  const std::uint8_t selector = size > at ? data[at++] : 0;
  // The top bit of the selector is ignored and the rest wraps round the rows of this walker: with
  // 5 rows, 0x83 gives 3. The catalogue must hold at least one row of the kind, or the remainder
  // would divide by zero.
  c.row = rows[(selector & 0x7F) % rows.size()];
  if (kind != WalkerKind::Directory) {
    std::uint32_t k = size >= at + 2 ? read_be16(data + at) : 0;
    // Capping at the input's size keeps the later size - at from wrapping below zero when fewer
    // than two bytes are left.
    at = std::min(size, at + 2);
    const std::int32_t entries = (c.row.table_end - c.row.table_first) / 2;
    // The count runs from 0 to the full table. With 10 entries, a stored 25 gives 25 % 11 = 3, so
    // table_end moves to 6 bytes past table_first and up to 8 bytes are copied: three entries and
    // the closing one.
    const auto visited = static_cast<std::int32_t>(k % static_cast<std::uint32_t>(entries + 1));
    c.row.table_end = c.row.table_first + 2 * visited;
    const std::size_t table =
        std::min<std::size_t>(2 * static_cast<std::size_t>(visited) + 2, size - at);
    std::memcpy(c.index->bytes + c.row.table_first, data + at, table);
    at += table;
  }
  c.archive = std::span<const std::uint8_t>(data + at, size - at);
  return c;
}

// Folds only the ASCII letters, independent of the locale; other bytes stay as they are.
std::string folded(const std::string& s) {
  std::string out = s;
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

// The length test guarantees at least one character after the tilde, so digits[0] exists. For the
// plain stem A, A~2 and A~10 pass, while A~, A~1 and A~02 fail.
bool is_renamed_form(const std::string& stem, const std::string& plain) {
  if (stem.size() < plain.size() + 2 || stem.compare(0, plain.size(), plain) != 0) return false;
  if (stem[plain.size()] != '~') return false;
  const std::string digits = stem.substr(plain.size() + 1);
  return std::all_of(digits.begin(), digits.end(), [](char d) { return d >= '0' && d <= '9'; }) &&
         digits[0] != '0' && digits != "1";
}

// A negative units means that the number of units isn't known here, so only the lower bound of
// p.unit is tested.
std::string check_picture(const ManifestPicture& p, const ListCase& c, std::int32_t units) {
  const auto archive_size = static_cast<std::int64_t>(c.archive.size());
  // This must come first, since the CRC and header reads below go straight to the archive's memory
  // at this offset and length.
  if (p.offset < 0 || p.length < 0 || p.offset + p.length > archive_size) {
    return "a picture outside the archive: " + p.stem;
  }
  const std::uint8_t* bytes = c.archive.data() + p.offset;
  const auto length = static_cast<std::size_t>(p.length);
  if (p.crc32 !=
      static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(length)))) {
    return "a CRC-32 not of the archive's bytes: " + p.stem;
  }
  // A picture of fewer than four bytes has no complete size field and must be listed as 0 by 0.
  const std::int32_t width = length >= 4 ? static_cast<std::int32_t>(read_be16(bytes)) : 0;
  const std::int32_t height = length >= 4 ? static_cast<std::int32_t>(read_be16(bytes + 2)) : 0;
  if (p.width != width || p.height != height) return "a size not from the header: " + p.stem;
  if (p.unit < 0 || (units >= 0 && p.unit >= units)) return "a unit out of range: " + p.stem;
  if (p.item.has_value() != (c.row.walker == WalkerKind::Bundle)) {
    return "an item position outside a bundle, or none in one: " + p.stem;
  }
  if (p.renamed_from && !is_renamed_form(p.stem, *p.renamed_from)) {
    return "a renamed stem not of the form NAME~n: " + p.stem;
  }
  if (p.status != "listed" || p.file) return "a listed picture with a file or status";
  return {};
}

// The sizes are compared first so that one index serves both lists. Skipped units are compared by
// number only.
bool same(const ManifestArchive& a, const ManifestArchive& b) {
  if (a.pictures.size() != b.pictures.size() || a.skipped_units.size() != b.skipped_units.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.pictures.size(); ++i) {
    const ManifestPicture& p = a.pictures[i];
    const ManifestPicture& q = b.pictures[i];
    if (p.stem != q.stem || p.offset != q.offset || p.length != q.length || p.crc32 != q.crc32 ||
        p.unit != q.unit || p.item != q.item) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string check_list(WalkerKind kind, const std::uint8_t* data, std::size_t size) {
  // Both work buffers are kept across calls and shared by the two walks. The second walk therefore
  // meets what the first left behind, and a listing that depended on old contents could differ.
  static const std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[CHUNK_SIZE]);
  static const std::unique_ptr<std::uint8_t[]> item(new std::uint8_t[ITEM_SIZE]);
  const ListCase c = split(kind, data, size);
  const ByteSource source = memory_source(c.archive);

  ManifestArchive first;
  ManifestArchive second;
  list_archive(c.row, *c.index, source, chunk.get(), item.get(), first);
  list_archive(c.row, *c.index, source, chunk.get(), item.get(), second);
  if (!same(first, second)) return "two walks of one archive listed it differently";

  // The directory walker's units are its entries, which the archive itself counts.
  const std::int32_t units =
      kind == WalkerKind::Directory ? -1 : (c.row.table_end - c.row.table_first) / 2;
  std::set<std::string> stems;
  for (const ManifestPicture& p : first.pictures) {
    if (std::string fault = check_picture(p, c, units); !fault.empty()) return fault;
    // The set holds folded stems, so Abc and ABC count as the same one; insert reports false for
    // the second.
    if (!stems.insert(folded(p.stem)).second) return "a stem given twice: " + p.stem;
  }
  return {};
}
