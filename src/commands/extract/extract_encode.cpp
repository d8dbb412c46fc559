#include "commands/extract/extract_encode.h"

#include "output/byte_sink.h"
#include "output/palette_bmp.h"
#include "output/png.h"
#include "output/truecolour.h"

namespace {

bool append(void* context, const void* data, std::size_t size) {
  auto& out = *static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
  return true;
}

Encoded encode_png(const RunState& state, bool halved, ByteSink& sink) {
  switch (halved ? write_rgb_png(state, sink) : write_palette_png(state, sink)) {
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

Encoded encode_picture(RunState& state, PictureFormat format, std::vector<std::uint8_t>& out) {
  out.clear();
  ByteSink sink{append, &out, false};
  const bool halved = takes_truecolour_path(state);
  if (halved) expand_and_halve(state);
  if (format == PictureFormat::Png) return encode_png(state, halved, sink);
  if (halved) {
    write_truecolour_bmp(state, sink);
  } else {
    write_palette_bmp(state, sink);
  }
  return Encoded::File;
}
