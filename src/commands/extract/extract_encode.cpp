/*
 * Turns a decoded picture into the bytes of its file in memory: encode_picture lets choose_bitmap
 * settle the kind first, and the PNG or bitmap writer then appends to the caller's vector through
 * a ByteSink.
 */
#include "commands/extract/extract_encode.h"

#include "output/bitmap_choice.h"
#include "output/byte_sink.h"
#include "output/png.h"

namespace {

bool append(void* context, const void* data, std::size_t size) {
  auto& out = *static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
  return true;
}

Encoded encode_png(const RunState& state, bool halved, ByteSink& sink, PngDeflater& deflater) {
  switch (halved ? write_rgb_png(state, sink, deflater)
                 : write_palette_png(state, sink, deflater)) {
    case PngWrite::Written:
      return Encoded::File;
    case PngWrite::NoPicture:
      return Encoded::NoPicture;
    case PngWrite::Failed:
      break;
  }
  return Encoded::Failed;
}

}  // namespace

Encoded encode_picture(RunState& state, PictureFormat format, std::vector<std::uint8_t>& out,
                       PngDeflater& deflater) {
  // Clearing keeps the capacity, so later pictures mostly reuse the memory already held.
  out.clear();
  ByteSink sink{append, &out, false};
  // Must come before either writer, since halving changes the width they read from the state.
  const BitmapKind kind = choose_bitmap(state);
  if (format == PictureFormat::Png) {
    return encode_png(state, kind == BitmapKind::TrueColour, sink, deflater);
  }
  write_bitmap(state, kind, sink);
  return Encoded::File;
}
