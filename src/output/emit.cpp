#include "output/emit.h"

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

  WrittenBitmap bitmap;
  if (Result<void> written = write_bitmap_ahead(state, path, bitmap); !written) return written;
  return commit_bitmap(bitmap, path);
}

Result<void> write_bitmap_ahead(RunState& state, const std::string& path, WrittenBitmap& bitmap) {
  bitmap.kind = choose_bitmap(state);
  OutputFile& file = bitmap.file;
  if (!create_temporary_file(path, file)) return cannot_create(bitmap.kind, path);
  std::uint8_t buffer[FILE_BUFFER_SIZE];
  BufferedFile target{file, buffer, sizeof buffer};
  ByteSink sink = file_sink(target);
  write_bitmap(state, bitmap.kind, sink);
  // A short bitmap is worse than none: the temporary file goes, whatever stood under the
  // final name stays.
  if (sink.failed || !flush_buffered_file(target)) {
    discard_output_file(file);
    return Error{ErrorCode::WriteFailed, path};
  }
  if (!close_before_commit(file)) return Error{ErrorCode::WriteFailed, path};
  return {};
}

Result<void> commit_bitmap(WrittenBitmap& bitmap, const std::string& path) {
  switch (commit_output_file(bitmap.file, path)) {
    case CommitResult::Committed:
      return {};
    case CommitResult::NotReplaceable:
      return cannot_create(bitmap.kind, path);  // as when the bitmap couldn't be opened
    case CommitResult::Failed:
      break;
  }
  return Error{ErrorCode::WriteFailed, path};
}

void discard_bitmap(WrittenBitmap& bitmap) { discard_output_file(bitmap.file); }
