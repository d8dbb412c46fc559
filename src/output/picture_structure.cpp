/*
 * Checks the structure of a PNG or BMP held in memory and returns its width and height, or the
 * first fault found. Both paths refuse empty and over-large sizes before they touch pixel data.
 * check_png walks the chunks, feeds the IDAT data to a PixelStream on the way, and has check_rows
 * go over the inflated rows at the end. check_bmp works out where headers, palette and rows must
 * lie and compares that with the file's size. The byte readers don't check bounds, so their
 * callers must compare sizes first.
 */
#include "output/picture_structure.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Put together byte by byte, so neither the alignment of `p` nor the machine's byte order matters.
std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint32_t le16(const std::uint8_t* p) { return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8; }
std::uint32_t le32(const std::uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

Error fault(ErrorCode code) { return Error{code}; }

// Whether width x height (each below 2^32) is more than MAX_READ_PIXELS.
bool too_many_pixels(std::int64_t width, std::int64_t height) {
  // Dividing avoids a product that could overflow and gives the same answer, since the quotient is
  // rounded down. The width must be above zero, so callers rule out empty pictures first.
  return height > MAX_READ_PIXELS / width;
}

// A side as an Error's detail holds it.
std::int64_t side(std::int64_t value) { return std::min<std::int64_t>(value, INT32_MAX); }

Error too_large(std::int64_t width, std::int64_t height) {
  return Error{
      ErrorCode::PictureHeaderTooLarge, {}, {.width = side(width), .height = side(height)}};
}

Error no_pixels(std::int64_t width, std::int64_t height) {
  return Error{ErrorCode::PictureNoPixels, {}, {.width = side(width), .height = side(height)}};
}

// The position is in the whole picture, counted from its top left corner. The detail's `colours`
// carries the offending index and its `limit` the number of entries.
Error past_palette(std::int64_t x, std::int64_t y, unsigned index, unsigned entries) {
  return Error{
      ErrorCode::PicturePastPalette, {}, {.x = x, .y = y, .colours = index, .limit = entries}};
}

// ---- PNG ---------------------------------------------------------------------------------------

constexpr std::size_t SIGNATURE_BYTES = 8;
constexpr std::size_t CHUNK_FRAME = 12;  // length, type, and the CRC after the data
constexpr std::uint32_t IHDR_LENGTH = 13;
// Also the limit for a BMP's palette, as an index has at most 8 bits in both formats.
constexpr std::uint32_t MAX_PALETTE = 256;

// The IHDR fields that later steps need. The compression and filter method bytes are checked in
// check_png but not kept, as only 0 is accepted.
struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t depth = 0;
  std::uint8_t colour_type = 0;
  bool interlaced = false;
};

constexpr std::uint8_t PALETTE_TYPE = 3;

// Samples a pixel of a colour type has; 0 for a type PNG doesn't have.
unsigned samples_of(std::uint8_t colour_type) {
  switch (colour_type) {
    case 0:
    case 3:
      return 1;
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 0;
  }
}

// The depth is per sample, not per pixel. A palette index can't have 16 bits, and types with
// several samples a pixel have whole-byte samples only, which check_rows relies on for its filter
// unit.
bool depth_allowed(std::uint8_t colour_type, std::uint8_t depth) {
  switch (colour_type) {
    case 0:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

// One of Adam7's seven reduced pictures (or the whole picture, not interlaced).
struct Pass {
  // Pixel i of row r in the pass is pixel (x0 + i * dx, y0 + r * dy) of the whole picture.
  std::uint64_t x0, y0, dx, dy;
  std::uint64_t width, height;
};

// The passes come in the order the stream stores them, so stream_bytes and check_rows can both
// simply add up their sizes.
std::vector<Pass> passes_of(const PngHeader& h) {
  const std::uint64_t w = h.width;
  const std::uint64_t ht = h.height;
  if (!h.interlaced) return {Pass{0, 0, 1, 1, w, ht}};
  constexpr std::uint64_t x0[] = {0, 4, 0, 2, 0, 1, 0}, dx[] = {8, 8, 4, 4, 2, 2, 1};
  constexpr std::uint64_t y0[] = {0, 0, 4, 0, 2, 0, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
  std::vector<Pass> passes;
  for (int p = 0; p < 7; ++p) {
    // The columns x0, x0 + dx and so on that lie below w, rounded up. For a width of 10 the first
    // pass has (10 - 0 + 7) / 8 = 2, columns 0 and 8. The test before it keeps the unsigned
    // subtraction from wrapping.
    const std::uint64_t pw = w > x0[p] ? (w - x0[p] + dx[p] - 1) / dx[p] : 0;
    const std::uint64_t ph = ht > y0[p] ? (ht - y0[p] + dy[p] - 1) / dy[p] : 0;
    // An empty pass has no bytes in the stream, not even filter bytes. A picture 4 wide has no
    // second pass, because that one starts at column 4.
    if (pw != 0 && ph != 0) passes.push_back({x0[p], y0[p], dx[p], dy[p], pw, ph});
  }
  return passes;
}

// Each row starts on a byte of its own, so its bits are rounded up: 5 pixels of 4 bits take (20 +
// 7) / 8 = 3 bytes.
std::uint64_t row_bytes(const PngHeader& h, std::uint64_t width) {
  return (width * samples_of(h.colour_type) * h.depth + 7) / 8;
}

// The bytes the inflated pixel stream holds: for each row of each pass a filter byte and the row.
std::uint64_t stream_bytes(const PngHeader& h) {
  std::uint64_t total = 0;
  for (const Pass& p : passes_of(h)) total += (1 + row_bytes(h, p.width)) * p.height;
  return total;
}

// Inflates the IDAT chunks' one zlib stream into a buffer of exactly the size the header gives,
// fed a chunk at a time.
class PixelStream {
 public:
  explicit PixelStream(std::size_t expected) : pixels_(expected) {
    // inflateInit reads the allocator fields of z_, which its initialiser has set to null so that
    // zlib uses its own. A failure can't be returned from here, so ready_ carries it to feed().
    ready_ = inflateInit(&z_) == Z_OK;
    z_.next_out = pixels_.data();
    z_.avail_out = static_cast<uInt>(pixels_.size());
  }
  ~PixelStream() {
    if (ready_) inflateEnd(&z_);
  }
  // zlib's internal state points back at its z_stream and next_out points into pixels_, so a copy
  // would share both and end the stream twice.
  PixelStream(const PixelStream&) = delete;
  PixelStream& operator=(const PixelStream&) = delete;

  // The next IDAT chunk's data; a fault once one shows.
  Result<void> feed(const std::uint8_t* data, std::uint32_t length) {
    if (!ready_) return fault(ErrorCode::OutOfMemory);
    if (ended_) return {};                  // bytes after the stream's end are no pixels
    z_.next_in = const_cast<Bytef*>(data);  // zlib's interface is not const
    z_.avail_in = length;
    // A chunk may end anywhere in the zlib stream, even inside its final checksum. Input left over
    // while the stream goes on means another round.
    while (z_.avail_in > 0 && !ended_) {
      std::uint8_t spill[64];
      // A full buffer doesn't end the stream: its end mark and checksum may still follow. inflate
      // gets room in `spill` so that real excess data shows as bytes written there.
      const bool full = z_.avail_out == 0;
      if (full) {  // the picture is whole: one byte more is too many
        z_.next_out = spill;
        z_.avail_out = sizeof spill;
      }
      const int result = inflate(&z_, Z_NO_FLUSH);
      if (full && z_.avail_out != sizeof spill) return fault(ErrorCode::PicturePixelsTooLong);
      // Puts the count back to zero, which finish() expects of a whole picture. It also makes the
      // next round set next_out again, as it still points into this round's `spill`.
      if (full) z_.avail_out = 0;
      if (result == Z_STREAM_END) {
        ended_ = true;
      } else if (result == Z_MEM_ERROR) {
        return fault(ErrorCode::OutOfMemory);
      } else if (result != Z_OK && result != Z_BUF_ERROR) {
        // Covers a wrong checksum at the stream's end and a stream that asks for a preset
        // dictionary, which PNG doesn't allow.
        return fault(ErrorCode::PicturePixelsDamaged);
      } else if (result == Z_BUF_ERROR) {
        break;  // no progress: the stream goes on in the next chunk
      }
    }
    return {};
  }

  // After the last chunk: the whole stream, of exactly the size expected.
  Result<void> finish() const {
    // Output that is complete but lacks the stream's end also fails, because zlib compares the
    // checksum only there.
    if (!ended_ || z_.avail_out != 0) return fault(ErrorCode::PicturePixelsTooShort);
    return {};
  }

  std::vector<std::uint8_t>& pixels() { return pixels_; }

 private:
  z_stream z_{};
  std::vector<std::uint8_t> pixels_;
  bool ready_ = false;
  bool ended_ = false;
};

// Picks the neighbour (left, up, corner) nearest to left + up - corner, with ties going to left,
// then up. For 10, 20 and 15 the estimate is 15, so the corner wins. The sums are ints because
// they can leave the range of a byte.
std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Every row's filter byte is one PNG has; in a palette picture, every pixel's index (unfiltered:
// its filters work on whole bytes) names an entry of the palette's `entries`.
Result<void> check_rows(const PngHeader& h, std::vector<std::uint8_t>& stream, unsigned entries) {
  // With a full palette, such as 16 entries at depth 4, no index can miss. The rows then stay
  // filtered and only their filter bytes are checked.
  const bool indices = h.colour_type == PALETTE_TYPE && entries < (1u << h.depth);
  // The filters look back one whole pixel, or one byte where pixels are smaller than that.
  const std::size_t unit = std::max<std::size_t>(1, samples_of(h.colour_type) * h.depth / 8);
  std::size_t at = 0;
  for (const Pass& p : passes_of(h)) {
    const std::size_t bytes = row_bytes(h, p.width);
    // Fresh for each pass, since the row above a pass's first row counts as zeros.
    std::vector<std::uint8_t> above(bytes, 0);
    for (std::uint64_t r = 0; r < p.height; ++r) {
      const std::uint8_t filter = stream[at];
      if (filter > 4) return fault(ErrorCode::PicturePixelsDamaged);
      std::uint8_t* row = stream.data() + at + 1;
      at += 1 + bytes;
      if (!indices) continue;
      for (std::size_t i = 0; i < bytes; ++i) {
        // row[i - unit] is already unfiltered, as the row is rewritten in place from left to
        // right. The filters are defined on restored bytes, not stored ones.
        const std::uint8_t left = i >= unit ? row[i - unit] : 0;
        const std::uint8_t up = above[i];
        const std::uint8_t corner = i >= unit ? above[i - unit] : 0;
        switch (filter) {
          case 1:
            row[i] = static_cast<std::uint8_t>(row[i] + left);
            break;
          case 2:
            row[i] = static_cast<std::uint8_t>(row[i] + up);
            break;
          case 3:
            row[i] = static_cast<std::uint8_t>(row[i] + (left + up) / 2);
            break;
          case 4:
            row[i] = static_cast<std::uint8_t>(row[i] + paeth(left, up, corner));
            break;
          default:
            break;
        }
      }
      for (std::uint64_t i = 0; i < p.width; ++i) {
        const std::uint64_t bit = i * h.depth;
        // Pixels fill a byte from its high bits down. At depth 2, pixel 5 starts at bit 10: byte
        // 1, shifted right by 8 - 2 - 2 = 4, masked with 3. Going by p.width leaves the unused
        // bits at the row's end unread.
        const unsigned index = (row[bit / 8] >> (8 - h.depth - bit % 8)) & ((1u << h.depth) - 1);
        if (index >= entries) {
          return past_palette(static_cast<std::int64_t>(p.x0 + i * p.dx),
                              static_cast<std::int64_t>(p.y0 + r * p.dy), index, entries);
        }
      }
      std::copy(row, row + bytes, above.begin());
    }
  }
  return {};
}

// Bit 5 of the first letter is its case: upper case, as in IDAT, marks a chunk that a decoder must
// understand, lower case, as in tRNS, one it may skip.
bool critical(const std::uint8_t* type) { return (type[0] & 0x20) == 0; }
bool is(const std::uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

Result<PictureShape> check_png(const std::uint8_t* data, std::size_t size) {
  if (size < SIGNATURE_BYTES + CHUNK_FRAME + IHDR_LENGTH) {
    // What there is must begin as a PNG does: its header chunk.
    if (size >= SIGNATURE_BYTES + 8 &&
        (be32(data + SIGNATURE_BYTES) != IHDR_LENGTH || !is(data + SIGNATURE_BYTES + 4, "IHDR"))) {
      return fault(ErrorCode::PictureChunksMisplaced);
    }
    return fault(ErrorCode::PictureCutShort);
  }
  const std::uint8_t* ihdr = data + SIGNATURE_BYTES;
  // From here on the whole IHDR chunk is in memory, so its fields and CRC can be read without
  // further size checks.
  if (be32(ihdr) != IHDR_LENGTH || !is(ihdr + 4, "IHDR")) {
    return fault(ErrorCode::PictureChunksMisplaced);
  }
  const std::uint8_t* fields = ihdr + 8;
  PngHeader h{be32(fields), be32(fields + 4), fields[8], fields[9], fields[12] == 1};
  // The size first: a picture too large is refused as that, whatever else is wrong with it.
  if (h.width == 0 || h.height == 0) return no_pixels(h.width, h.height);
  if (too_many_pixels(h.width, h.height)) return too_large(h.width, h.height);
  // A chunk's CRC covers its type and data but not its length, hence 4 + 13 bytes from the type
  // on.
  if (crc32(0, ihdr + 4, 4 + IHDR_LENGTH) != be32(ihdr + 8 + IHDR_LENGTH)) {
    return fault(ErrorCode::PictureChunkDamaged);
  }
  if (!depth_allowed(h.colour_type, h.depth) || fields[10] != 0 || fields[11] != 0 ||
      fields[12] > 1) {
    return fault(ErrorCode::PictureHeaderDamaged);
  }

  // Built only after the header checks, because width, height, colour type and depth set how much
  // memory it takes.
  PixelStream stream(stream_bytes(h));
  unsigned entries = 0;
  bool palette_seen = false;
  bool pixels_seen = false;
  std::size_t at = SIGNATURE_BYTES + CHUNK_FRAME + IHDR_LENGTH;
  for (;;) {
    // `at` never passes `size`, so these unsigned subtractions can't wrap. Comparing what is left
    // with `length`, rather than adding to `at`, keeps a huge length from overflowing.
    if (size - at < CHUNK_FRAME) return fault(ErrorCode::PictureCutShort);  // no IEND
    const std::uint32_t length = be32(data + at);
    const std::uint8_t* type = data + at + 4;
    const std::uint8_t* body = data + at + 8;
    if (size - at - CHUNK_FRAME < length) return fault(ErrorCode::PictureCutShort);
    if (critical(type) && crc32(0, type, 4 + length) != be32(body + length)) {
      return fault(ErrorCode::PictureChunkDamaged);
    }
    // The walk ends here, and bytes after IEND are not looked at.
    if (is(type, "IEND")) break;
    if (is(type, "IDAT")) {
      if (h.colour_type == PALETTE_TYPE && !palette_seen) {
        return fault(ErrorCode::PictureChunksMisplaced);
      }
      pixels_seen = true;
      if (Result<void> fed = stream.feed(body, length); !fed) return fed.error();
    } else if (is(type, "PLTE")) {
      // One palette, before the pixels, of 1 to 256 whole entries of three bytes. A length of 768
      // gives 256 entries.
      if (palette_seen || pixels_seen || length == 0 || length % 3 != 0 ||
          length > 3 * MAX_PALETTE) {
        return fault(ErrorCode::PictureChunksMisplaced);
      }
      palette_seen = true;
      entries = length / 3;
    } else if (is(type, "tRNS")) {
      // As the decoder takes it: before the pixels, after a palette and no longer, or one
      // colour of a picture without alpha.
      const unsigned samples = samples_of(h.colour_type);
      // In a palette picture the chunk holds one alpha byte an entry. Otherwise it holds one
      // colour of two bytes a sample: 2 bytes for grey, 6 for RGB. The even sample counts, 2 and
      // 4, are the types that already have alpha.
      const bool fits = h.colour_type == PALETTE_TYPE ? palette_seen && length <= entries
                                                      : samples % 2 == 1 && length == 2 * samples;
      if (pixels_seen || !fits) return fault(ErrorCode::PictureChunksMisplaced);
    } else if (is(type, "IHDR")) {
      return fault(ErrorCode::PictureChunksMisplaced);
    } else if (critical(type)) {
      return Error{ErrorCode::PictureUnknownChunk,
                   {},
                   {.value = std::string(reinterpret_cast<const char*>(type), 4)}};
    }
    at += CHUNK_FRAME + length;
  }
  if (!pixels_seen) return fault(ErrorCode::PicturePixelsTooShort);
  if (Result<void> whole = stream.finish(); !whole) return whole.error();
  // Comes after finish(), as check_rows steps through the whole buffer and needs each byte of it
  // filled.
  if (Result<void> rows = check_rows(h, stream.pixels(), entries); !rows) return rows.error();
  return PictureShape{h.width, h.height};
}

// ---- BMP ---------------------------------------------------------------------------------------

constexpr std::size_t FILE_HEADER = 14;
// The short header has 16-bit sizes and no compression field, so its pictures count as
// uncompressed.
constexpr std::uint32_t OS2_HEADER = 12;
constexpr std::uint32_t UNCOMPRESSED = 0;
constexpr std::uint32_t RLE8 = 1;
constexpr std::uint32_t RLE4 = 2;
constexpr std::uint32_t BIT_FIELDS = 3;
constexpr std::size_t MASKS_BYTES = 12;  // red, green and blue, behind a header of 40 or 56

bool header_size_known(std::uint32_t size) {
  return size == OS2_HEADER || size == 40 || size == 56 || size == 108 || size == 124;
}

Result<PictureShape> check_bmp(const std::uint8_t* data, std::size_t size) {
  // The headers must be there whole: a decoder reads what is missing as zeros.
  if (size < FILE_HEADER + 4) return fault(ErrorCode::PictureCutShort);
  const std::uint32_t pixels_at = le32(data + 10);
  const std::uint32_t header = le32(data + FILE_HEADER);
  if (!header_size_known(header)) return fault(ErrorCode::PictureHeaderDamaged);
  // Once this holds, each header field read below lies inside the data.
  if (size - FILE_HEADER < header) return fault(ErrorCode::PictureCutShort);
  const std::uint8_t* info = data + FILE_HEADER;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint32_t planes = 0;
  std::uint32_t bits = 0;
  std::uint32_t compression = UNCOMPRESSED;
  if (header == OS2_HEADER) {  // 16-bit sizes
    width = le16(info + 4);
    height = le16(info + 6);
    planes = le16(info + 8);
    bits = le16(info + 10);
  } else {
    // Signed, since a negative height means rows stored top down. Held in 64 bits, so that even
    // -2^31 can be negated.
    width = static_cast<std::int32_t>(le32(info + 4));
    height = static_cast<std::int32_t>(le32(info + 8));
    planes = le16(info + 12);
    bits = le16(info + 14);
    compression = le32(info + 16);
  }
  // Run-length coding gets an error of its own, apart from the other compressions.
  if (compression == RLE8 || compression == RLE4) return fault(ErrorCode::PictureRleBmp);
  if (compression != UNCOMPRESSED && compression != BIT_FIELDS) {
    return fault(ErrorCode::PictureCompressedBmp);
  }
  if (height < 0) height = -height;  // rows top down
  if (width == 0 || height == 0) return no_pixels(width, height);
  if (width < 0) return fault(ErrorCode::PictureHeaderDamaged);
  if (too_many_pixels(width, height)) return too_large(width, height);
  const bool bits_known = header == OS2_HEADER ? bits == 1 || bits == 4 || bits == 8 || bits == 24
                                               : bits == 1 || bits == 4 || bits == 8 ||
                                                     bits == 16 || bits == 24 || bits == 32;
  if (planes != 1 || !bits_known || pixels_at > INT_MAX ||
      (compression == BIT_FIELDS && bits != 16 && bits != 32)) {
    return fault(ErrorCode::PictureHeaderDamaged);
  }
  std::size_t headers_end = FILE_HEADER + header;
  // Only these two sizes have the masks behind the header, which moves the end of the headers from
  // byte 54 to 66, or from 70 to 82. The longer headers hold them inside, at offset 40.
  if (compression == BIT_FIELDS && (header == 40 || header == 56)) {
    headers_end += MASKS_BYTES;
    if (size < headers_end) return fault(ErrorCode::PictureCutShort);
  }
  if (compression == BIT_FIELDS) {
    const std::uint8_t* masks = header <= 56 ? data + FILE_HEADER + header : info + 40;
    const std::uint32_t red = le32(masks), green = le32(masks + 4), blue = le32(masks + 8);
    // A channel without bits, or three channels on the same bits, can't describe a colour.
    if (red == 0 || green == 0 || blue == 0 || (red == green && green == blue)) {
      return fault(ErrorCode::PictureHeaderDamaged);
    }
  }
  // The palette lies between the headers and the pixels, as many entries as fit there (4 bytes
  // each, 3 behind the short header); the pixels of a picture without one follow the headers.
  unsigned entries = 0;
  if (bits <= 8) {
    // Signed, since pixels_at comes from the file and may point into the headers. With a 40-byte
    // header and pixels at byte 118, the room is 118 - 54 = 64 bytes, or 16 entries.
    const std::int64_t room = std::int64_t{pixels_at} - static_cast<std::int64_t>(headers_end);
    const std::int64_t count = header == OS2_HEADER ? (room - MASKS_BYTES) / 3 : room / 4;
    if (count < 1 || count > MAX_PALETTE) return fault(ErrorCode::PictureHeaderDamaged);
    entries = static_cast<unsigned>(count);
  } else if (pixels_at != headers_end) {
    return fault(ErrorCode::PictureHeaderDamaged);
  }
  // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, and (72 + 31) / 32
  // * 4 = 12 bytes.
  const std::uint64_t row = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  // The last row's padding counts too, so a file that ends inside it is cut short.
  if (pixels_at + row * static_cast<std::uint64_t>(height) > size) {
    return fault(ErrorCode::PictureCutShort);
  }
  if (bits <= 8 && entries < (1u << bits)) {
    // The sign is read again from the header because `height` has lost it by now. The short
    // header's height is unsigned, so its rows always run bottom up.
    const bool bottom_up = static_cast<std::int32_t>(le32(info + 8)) > 0 || header == OS2_HEADER;
    for (std::int64_t r = 0; r < height; ++r) {
      const std::uint8_t* pixels = data + pixels_at + static_cast<std::uint64_t>(r) * row;
      for (std::int64_t x = 0; x < width; ++x) {
        const std::uint64_t bit = static_cast<std::uint64_t>(x) * bits;
        // The leftmost pixel has the highest bits. At 4 bits, pixel 3 starts at bit 12: byte 1,
        // shifted by 8 - 4 - 4 = 0, its low half.
        const unsigned index = (pixels[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // `r` counts stored rows, while the error names the row from the top: in a bottom-up
        // picture 100 high, stored row 0 is row 99.
        if (index >= entries)
          return past_palette(x, bottom_up ? height - 1 - r : r, index, entries);
      }
    }
  }
  return PictureShape{width, height};
}

}  // namespace

// The caller names the format; it isn't worked out from the data here, and neither check compares
// the file's opening signature.
Result<PictureShape> check_picture_structure(PictureFormat format, const std::uint8_t* data,
                                             std::size_t size) {
  return format == PictureFormat::Png ? check_png(data, size) : check_bmp(data, size);
}
