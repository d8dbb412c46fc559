#include "output/emit.h"

#include <cstdio>

#include "output/byte_sink.h"
#include "output/naming.h"
#include "output/palette_bmp.h"
#include "output/truecolour.h"

namespace {

// Big enough that a picture goes to the disc in a few large writes; on the stack, so nothing
// is allocated per picture.
constexpr std::size_t FILE_BUFFER_SIZE = 64 * 1024;

}  // namespace

Outcome emit_image(RunState& state, std::string_view prefix, std::int32_t number) {
  // Kept from call to call: once it has grown to the run's longest path, naming a picture
  // allocates nothing.
  static std::string path;
  assign_output_path(path, state, prefix, number);

  const bool truecolour = takes_truecolour_path(state);
  if (truecolour) expand_and_halve(state);

  OutputFile file;
  if (!create_output_file(path, file)) {
    return Failure{truecolour ? MessageId::TrueColourCreateFailed : MessageId::PaletteCreateFailed,
                   path};
  }
  std::uint8_t buffer[FILE_BUFFER_SIZE];
  BufferedFile target{file, buffer, sizeof buffer};
  ByteSink sink = file_sink(target);
  if (truecolour) {
    write_truecolour_bmp(state, sink);
  } else {
    write_palette_bmp(state, sink);
  }
  const bool written = !sink.failed && flush_buffered_file(target);
  const bool closed = close_output_file(file);
  if (!written || !closed) {
    std::remove(path.c_str());  // a short bitmap is worse than none
    return Failure{MessageId::WriteFailed, path};
  }
  return std::nullopt;
}
