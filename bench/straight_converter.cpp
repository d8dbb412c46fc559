// The yardstick of the classic run: a straightforward converter of a sector-table archive
// (BGCG or EVENTCG) into 8-bit palette bitmaps, written from the format's description alone and
// linking none of the tool's code. One thread, stdio, the decoder's two passes byte by byte as
// described, one buffer of each kind taken once: what a plain first implementation does.
// bench/whole_run.sh checks that its bitmaps are byte for byte the classic run's, then times the
// classic run against it.
//
// Usage: pak2bmp_straight_converter 1ST.BIN ARCHIVE CATEGORY OUT_DIR
//   writes OUT_DIR/BGCG000.BMP ... (or EVENT000.BMP ...), the names the classic run gives them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- The index block of 1ST.BIN and the two sector-table categories ------------------------

constexpr long INDEX_BLOCK_AT = 0x20000;
constexpr std::size_t INDEX_BLOCK_SIZE = 0x14000;
constexpr std::size_t FIXED_UP_BYTE = 4453;  // the low byte of PORT's closing entry
constexpr std::uint8_t FIXED_UP_VALUE = 100;
constexpr std::int32_t SECTOR = 2048;

struct SectorTableCategory {
  const char* name;
  std::int32_t table_first;
  std::int32_t table_end;
  const char* prefix;
  std::int32_t numbering_base;
};

constexpr SectorTableCategory CATEGORIES[] = {
    {"BGCG", 46432, 48356, "BGCG", 4096},
    {"EVENTCG", 55152, 55848, "EVENT", 4096},
};

// ---- Buffers, of the sizes the classic run has --------------------------------------------

constexpr std::size_t CHUNK_SIZE = 491520;  // 240 sectors: the longest record
constexpr std::size_t MASK_SIZE = 155648;   // one marker a pixel and the end sentinel
constexpr std::size_t PIXELS_SIZE = 491520;
constexpr std::size_t READ_AHEAD = 8;  // the bit reader reads up to a word past its last bit

std::uint32_t be16(const std::uint8_t* p) { return std::uint32_t{p[0]} << 8 | p[1]; }
std::uint32_t be24(const std::uint8_t* p) { return be16(p) << 8 | p[2]; }
std::uint32_t be32(const std::uint8_t* p) { return be16(p) << 16 | be16(p + 2); }

// ---- The bit reader: whole 32-bit big-endian words from the stream's first byte -------------

struct BitReader {
  const std::uint8_t* data = nullptr;
  std::int32_t position = 0;  // of the next word to load
  std::uint32_t word = 0;     // the bits not delivered yet, at the top
  std::int32_t used = 0;      // bits of the current word delivered
};

void prime(BitReader& r, const std::uint8_t* data, std::int32_t start) {
  r.data = data;
  r.used = 0;
  r.word = be32(data + start);
  r.position = start + 4;
}

std::uint32_t read_bits(BitReader& r, std::int32_t n) {
  const std::int32_t u = r.used;
  if (u + n < 32) {
    const std::uint32_t result = r.word >> (32 - n);
    r.word <<= n;
    r.used = u + n;
    return result;
  }
  if (u + n == 32) {
    const std::uint32_t result = r.word >> (32 - n);
    r.word = be32(r.data + r.position);
    r.position += 4;
    r.used = 0;
    return result;
  }
  const std::uint32_t next = be32(r.data + r.position);
  const std::uint32_t result = (r.word >> (32 - n)) | (next >> (64 - n - u));
  r.used = u + n - 32;
  r.word = next << r.used;
  r.position += 4;
  return result;
}

// ---- The picture decoder: the mask pass, then the fill pass ----------------------------------

constexpr std::uint8_t SPAN_START = 0xC0;
constexpr std::uint8_t CONTINUATION = 0x00;
constexpr std::uint8_t CHAIN_FILLED = 0x7F;
constexpr std::uint8_t END_SENTINEL = 0xFF;
constexpr std::uint8_t STOPS_SCAN = 0x80;   // bit 7
constexpr std::uint8_t BEGINS_SPAN = 0x40;  // bit 6

constexpr std::int32_t STEP_DX[8] = {-2, -1, 0, 1, 2, -1, 0, 1};
constexpr std::int32_t STEP_DY[8] = {1, 1, 1, 1, 1, 2, 2, 2};

struct DecodedPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint8_t palette[512] = {};
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(PIXELS_SIZE);
  std::vector<std::uint8_t> mask = std::vector<std::uint8_t>(MASK_SIZE + READ_AHEAD);
};

// The length of the span that begins at index i: 1 and the markers after it whose bit 6 is clear.
std::int64_t span_length(const std::vector<std::uint8_t>& mask, std::int64_t i) {
  std::int64_t length = 1;
  while ((mask[static_cast<std::size_t>(i + length)] & BEGINS_SPAN) == 0) ++length;
  return length;
}

// False for a record outside the limits of the format (this converter stops there).
bool decode(const std::uint8_t* record, DecodedPicture& p) {
  p.width = static_cast<std::int32_t>(be16(record));
  p.height = static_cast<std::int32_t>(be16(record + 2));
  std::memcpy(p.palette, record + 12, sizeof p.palette);
  const std::int64_t n = std::int64_t{p.width} * p.height;
  if (n + 1 > static_cast<std::int64_t>(MASK_SIZE) || (p.width == 0 && p.height > 0)) return false;
  std::memset(p.pixels.data(), 0, static_cast<std::size_t>(n));
  std::memset(p.mask.data(), CONTINUATION, static_cast<std::size_t>(n));
  p.mask[static_cast<std::size_t>(n)] = END_SENTINEL;

  // The mask pass: runs of span starts and of continuation pixels, alternating.
  BitReader bits;
  prime(bits, record, 524);
  std::int64_t count = 0;
  bool starts = true;
  while (count < n) {
    std::int32_t digits = 1;
    while (read_bits(bits, 1) == 1) {
      ++digits;
      if (digits > 30) return false;
    }
    const std::int64_t length =
        std::int64_t{read_bits(bits, digits)} + (std::int64_t{1} << digits) - 1;
    if (starts) {
      const std::int64_t end = std::min<std::int64_t>(count + length, MASK_SIZE);
      for (std::int64_t i = count; i < end; ++i) p.mask[static_cast<std::size_t>(i)] = SPAN_START;
    }
    count += length;
    starts = !starts;
  }

  // The fill pass: the raster scan colours each span no chain has, and follows its chain.
  prime(bits, record, static_cast<std::int32_t>(be24(record + 5)));
  std::int64_t colour_at = be24(record + 9);
  std::int64_t i = 0;  // the raster position, as a linear index
  while (i < n) {
    std::int64_t passed = 0;
    while ((p.mask[static_cast<std::size_t>(i + passed)] & STOPS_SCAN) == 0) ++passed;
    if (passed > 0) {
      i += passed;
      continue;
    }
    const std::int64_t length = span_length(p.mask, i);
    const std::uint8_t colour = record[colour_at++];
    std::memset(p.pixels.data() + i, colour, static_cast<std::size_t>(length));
    std::int64_t column = i % p.width;
    std::int64_t row = i / p.width;
    i += length;
    while (read_bits(bits, 1) == 1) {
      const std::uint32_t code = read_bits(bits, 3);
      if (row >= p.height) break;
      column += STEP_DX[code];
      row += STEP_DY[code];
      const std::int64_t j = row * p.width + column;
      if (j < 0 || j >= n) return false;
      const std::int64_t reached = span_length(p.mask, j);
      std::memset(p.pixels.data() + j, colour, static_cast<std::size_t>(reached));
      p.mask[static_cast<std::size_t>(j)] = CHAIN_FILLED;
    }
  }
  return true;
}

// ---- The 8-bit palette bitmap -----------------------------------------------------------------

void put_le16(std::FILE* f, std::uint32_t v) {
  std::fputc(static_cast<int>(v & 0xFF), f);
  std::fputc(static_cast<int>((v >> 8) & 0xFF), f);
}
void put_le32(std::FILE* f, std::uint32_t v) {
  put_le16(f, v & 0xFFFF);
  put_le16(f, v >> 16);
}

std::string file_name(const char* prefix, std::int32_t number) {
  static const char digits[] = "0123456789ABCDEF";
  std::string name = prefix;
  if (number >= 4096) name += digits[(number >> 8) & 15];
  if (number >= 0) {
    name += digits[(number >> 4) & 15];
    name += digits[number & 15];
  }
  return name + ".BMP";
}

bool write_bitmap(const std::string& path, const DecodedPicture& p) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const std::uint32_t w = static_cast<std::uint32_t>(p.width);
  const std::uint32_t h = static_cast<std::uint32_t>(p.height);
  const std::uint32_t pad = (4 - w % 4) % 4;
  std::fputc('B', f);
  std::fputc('M', f);
  put_le32(f, 54 + 4 * 256 + (w + pad) * h);
  put_le32(f, 0);
  put_le32(f, 54 + 4 * 256);
  put_le32(f, 40);
  put_le32(f, w);
  put_le32(f, h);
  put_le16(f, 1);
  put_le16(f, 8);
  put_le32(f, 0);
  put_le32(f, 0);
  put_le32(f, 0);
  put_le32(f, 0);
  put_le32(f, 256);
  put_le32(f, 0);
  for (int k = 0; k < 256; ++k) {
    const std::uint32_t c = be16(p.palette + 2 * k);
    std::fputc(static_cast<int>(((c >> 10) & 31) * 8), f);
    std::fputc(static_cast<int>(((c >> 5) & 31) * 8), f);
    std::fputc(static_cast<int>((c & 31) * 8), f);
    std::fputc(0, f);
  }
  const std::uint8_t zeros[3] = {0, 0, 0};
  for (std::uint32_t y = h; y-- > 0;) {
    std::fwrite(p.pixels.data() + std::size_t{y} * w, 1, w, f);
    std::fwrite(zeros, 1, pad, f);
  }
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: pak2bmp_straight_converter 1ST.BIN ARCHIVE CATEGORY OUT_DIR\n");
    return 2;
  }
  const SectorTableCategory* category = nullptr;
  for (const SectorTableCategory& c : CATEGORIES) {
    if (std::strcmp(c.name, argv[3]) == 0) category = &c;
  }
  if (category == nullptr) {
    std::fprintf(stderr, "%s is not a sector-table category (BGCG or EVENTCG)\n", argv[3]);
    return 2;
  }
  std::vector<std::uint8_t> index(INDEX_BLOCK_SIZE);
  std::FILE* first_bin = std::fopen(argv[1], "rb");
  if (first_bin == nullptr || std::fseek(first_bin, INDEX_BLOCK_AT, SEEK_SET) != 0 ||
      std::fread(index.data(), 1, index.size(), first_bin) != index.size()) {
    std::fprintf(stderr, "cannot read the index block of %s\n", argv[1]);
    return 1;
  }
  std::fclose(first_bin);
  index[FIXED_UP_BYTE] = FIXED_UP_VALUE;

  std::FILE* archive = std::fopen(argv[2], "rb");
  if (archive == nullptr) {
    std::fprintf(stderr, "cannot open %s\n", argv[2]);
    return 1;
  }
  std::vector<std::uint8_t> chunk(CHUNK_SIZE + READ_AHEAD);
  DecodedPicture picture;
  const std::string out = std::string(argv[4]) + "/";
  std::int32_t number = 0;
  for (std::int32_t at = category->table_first; at < category->table_end; at += 2, ++number) {
    const std::int32_t start = static_cast<std::int32_t>(be16(index.data() + at)) * SECTOR;
    const std::int32_t end = static_cast<std::int32_t>(be16(index.data() + at + 2)) * SECTOR;
    if (end < start || static_cast<std::size_t>(end - start) > CHUNK_SIZE) {
      std::fprintf(stderr, "entry %d: a run of %d bytes\n", number, end - start);
      return 1;
    }
    const auto length = static_cast<std::size_t>(end - start);
    std::memset(chunk.data() + length, 0, READ_AHEAD);
    if (std::fseek(archive, start, SEEK_SET) != 0 ||
        std::fread(chunk.data(), 1, length, archive) != length || !decode(chunk.data(), picture)) {
      std::fprintf(stderr, "entry %d can't be read or decoded\n", number);
      return 1;
    }
    const std::string path = out + file_name(category->prefix, number + category->numbering_base);
    if (!write_bitmap(path, picture)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  std::fclose(archive);
  return 0;
}
