#include "driver/extract_encode.h"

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

// zlib level 4 with unfiltered rows, for both kinds. Measured on the full-size synthetic disc's
// BGCG (962 photograph-like 640 x 240 pictures; one thread, CPU seconds for BGCG and EVENTCG,
// and the PNG bytes of BGCG against 149 MB of bitmaps):
//   palette  level 1: 2.9 s, 43.5 MB   level 4: 3.8 s, 31.0 MB   level 6: 8.1 s, 30.2 MB
//            (per-row filters: level 4: 6.7 s, 27.9 MB; level 6: 17.3 s, 24.2 MB)
//   RGB      level 1: 3.4 s, 53.1 MB   level 4: 4.4 s, 38.7 MB   level 6: 6.8 s, 36.8 MB
//            (per-row filters double the size: the halved pictures repeat exact colour pairs)
// Level 4 is the last step that buys much size; from 5 on, zlib's longer searches cost twice
// the time for 2 %.
constexpr PngSettings EXTRACT_PNG = {4, PngFilter::None};

Encoded encode_png(const RunState& state, bool halved, ByteSink& sink) {
  switch (halved ? write_rgb_png(state, sink, EXTRACT_PNG)
                 : write_palette_png(state, sink, EXTRACT_PNG)) {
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
