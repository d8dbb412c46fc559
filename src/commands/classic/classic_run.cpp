#include "commands/classic/classic_run.h"

#include <string>

#include "base/exit_status.h"
#include "base/file_source.h"
#include "base/index_block.h"
#include "base/result.h"
#include "commands/classic/archive_path.h"
#include "commands/classic/classic_consumer.h"
#include "commands/classic/messages.h"
#include "platform/dialog.h"
#include "platform/executable.h"
#include "platform/files.h"
#include "platform/input_file.h"
#include "walkers/sector_table_format.h"
#include "walkers/walk.h"

namespace {

// The checks after the category, in their order, and the walk. Whatever it allocated or opened
// stays in `state` and `archive_file` for the caller to release.
Result<void> convert(RunState& state, ClassicConversion& conversion, InputFile& archive_file,
                     const ArchivePath& archive, BufferAllocator allocate) {
  if (!allocate_buffers(state, allocate)) return Error{ErrorCode::OutOfMemory, {}};

  const std::string directory = archive.directory();
  const CatalogueRow& row = *archive.row;
  const IndexLoad load =
      load_index_block(find_in_directory(directory, INDEX_FILE_NAME), *state.index);
  if (!load.opened) return Error{ErrorCode::IndexMissing, {}};
  // The walkers read the run's sector table from the block, so all of it must come from the
  // file; SSCG reads none.
  if (!index_covers_table(row, load.bytes_supplied)) {
    return Error{ErrorCode::IndexTooShort, {}};
  }

  const std::string archive_name =
      std::string(archive.base_name()) + std::string(ARCHIVE_EXTENSION);
  if (!open_input_file(find_in_directory(directory, archive_name), archive_file)) {
    return Error{ErrorCode::ArchiveUnreadable, archive.normalised + std::string(ARCHIVE_EXTENSION)};
  }
  const ByteSource source = file_source(archive_file);
  const WalkInput input{row, *state.index, source, {state.chunk, state.item}};
  if (walk_archive(input, classic_consumer(conversion)) == WalkStep::Stop) {
    return std::move(*conversion.failure);
  }
  return {};
}

}  // namespace

int run_classic(int argc, char** argv, BufferAllocator allocate) {
  std::string typed;
  RunState state;
  if (argc >= 2) {
    typed = argv[1];
    state.truecolour_mode = argc >= 3 && mode_is_truecolour(argv[2]);
  } else {
    if (!dialog_available()) {
      print_usage();
      return EXIT_FAILED;
    }
    DialogAnswer answer = choose_archive(DIALOG_FILTER_NAME, DIALOG_FILTER_PATTERN);
    if (answer.outcome == DialogOutcome::Failed) print_usage();       // it could not ask after all
    if (answer.outcome != DialogOutcome::Chosen) return EXIT_FAILED;  // cancelled: nothing to say
    typed = std::move(answer.path);
  }
  state.output_dir = output_dir_from(executable_path(argv[0]), NATIVE_PATH_STYLE);

  const ArchivePath archive = classify_archive(typed, NATIVE_PATH_STYLE);
  if (archive.row == nullptr) {
    print_failure({ErrorCode::ArchiveRefused, archive.normalised});
    return EXIT_FAILED;
  }

  ClassicConversion conversion{&state};
  InputFile archive_file;
  const Result<void> converted = convert(state, conversion, archive_file, archive, allocate);
  release_buffers(state);
  if (converted) print_completed(conversion.skipped);
  close_input_file(archive_file);
  if (!converted) {
    print_failure(converted.error());
    return EXIT_FAILED;
  }
  return conversion.skipped > 0 ? EXIT_FAILED : EXIT_COMPLETE;
}
