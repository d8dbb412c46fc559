#include "output/bitmap_header.h"

namespace {
constexpr std::int32_t INFO_HEADER_SIZE = 40;
constexpr std::uint32_t PLANES = 1;
constexpr std::int32_t NO_COMPRESSION = 0;
}  // namespace

void write_bitmap_headers(ByteSink& sink, const BitmapHeaderFields& fields) {
  // A picture has fewer than MASK_SIZE pixels (the decoder's limit), so every size fits in 31
  // bits and the casts keep the value.
  const std::uint8_t magic[2] = {'B', 'M'};
  sink_write(sink, magic, sizeof magic);
  write_le32(sink, static_cast<std::int32_t>(fields.file_size));
  write_le32(sink, 0);
  write_le32(sink, static_cast<std::int32_t>(fields.data_offset));

  write_le32(sink, INFO_HEADER_SIZE);
  write_le32(sink, fields.width);
  write_le32(sink, fields.height);
  write_le16(sink, PLANES);
  write_le16(sink, fields.bits_per_pixel);
  write_le32(sink, NO_COMPRESSION);
  write_le32(sink, 0);  // size of the pixel data
  write_le32(sink, 0);  // horizontal resolution
  write_le32(sink, 0);  // vertical resolution
  write_le32(sink, static_cast<std::int32_t>(fields.colours_used));
  write_le32(sink, 0);  // important colours
}
