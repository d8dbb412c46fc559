#include "output/emit.h"

#include "output/bitmap_choice.h"
#include "output/byte_sink.h"
#include "output/naming.h"

namespace {

// Big enough that a picture goes to the disc in a few large writes; on the stack, so nothing
// is allocated per picture.
constexpr std::size_t FILE_BUFFER_SIZE = 64 * 1024;

// Built only when it happens: copying the path on every picture would allocate.
Error cannot_create(BitmapKind kind, const std::string& path) {
  return {kind == BitmapKind::TrueColour ? ErrorCode::TrueColourNotCreated
                                         : ErrorCode::BitmapNotCreated,
          path};
}

}  // namespace

Result<void> write_bitmap_file(RunState& state, std::string_view prefix, std::int32_t number) {
  // Kept from call to call: once it has grown to the run's longest path, naming a picture
  // allocates nothing.
  static std::string path;
  assign_output_path(path, state, prefix, number);

  const BitmapKind kind = choose_bitmap(state);

  OutputFile file;
  if (!create_temporary_file(path, file)) return cannot_create(kind, path);
  std::uint8_t buffer[FILE_BUFFER_SIZE];
  BufferedFile target{file, buffer, sizeof buffer};
  ByteSink sink = file_sink(target);
  write_bitmap(state, kind, sink);
  // A short bitmap is worse than none: the temporary file goes, whatever stood under the
  // final name stays.
  if (sink.failed || !flush_buffered_file(target)) {
    discard_output_file(file);
    return Error{ErrorCode::WriteFailed, path};
  }
  switch (commit_output_file(file, path)) {
    case CommitResult::Committed:
      return {};
    case CommitResult::NotReplaceable:
      return cannot_create(kind, path);  // as when the bitmap couldn't be opened under its name
    case CommitResult::Failed:
      break;
  }
  return Error{ErrorCode::WriteFailed, path};
}
