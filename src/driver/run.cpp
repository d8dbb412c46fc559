#include "driver/run.h"

#include <cstdio>
#include <optional>
#include <string>

#include "base/failure.h"
#include "base/index_block.h"
#include "base/messages.h"
#include "driver/archive_path.h"
#include "platform/dialog.h"
#include "platform/executable.h"
#include "platform/files.h"
#include "walkers/walkers.h"

namespace {

constexpr int EXIT_COMPLETE = 0;
constexpr int EXIT_FAILED = 1;

constexpr std::string_view INDEX_FILE_NAME = "1ST.BIN";
constexpr std::string_view ARCHIVE_EXTENSION = ".PAK";

// Opens a file for reading and makes sure it reads: on POSIX a directory opens too, and only
// its first read fails. The stream is left at the first byte.
std::FILE* open_readable(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return nullptr;
  std::fgetc(file);
  if (std::ferror(file)) {
    std::fclose(file);
    return nullptr;
  }
  std::rewind(file);
  return file;
}

// The checks after the category, in their order, and the walk. Whatever it allocated or opened
// stays in `state` for the caller to release.
WalkOutcome convert(RunState& state, const ArchivePath& archive, BufferAllocator allocate) {
  if (!allocate_buffers(state, allocate)) return {Failure{MessageId::OutOfMemory, {}}, 0};

  const std::string directory = archive.directory();
  const CatalogueRow& row = *archive.row;
  const IndexLoad load =
      load_index_block(find_in_directory(directory, INDEX_FILE_NAME), *state.index);
  if (!load.opened) return {Failure{MessageId::IndexMissing, {}}, 0};
  // The walkers read the run's sector table from the block, so all of it must come from the
  // file; SSCG reads none.
  if (row.walker != WalkerKind::Directory && load.bytes_supplied < row.table_end + 2) {
    return {Failure{MessageId::IndexTooShort, {}}, 0};
  }

  const std::string archive_name =
      std::string(archive.base_name()) + std::string(ARCHIVE_EXTENSION);
  state.archive = open_readable(find_in_directory(directory, archive_name));
  if (state.archive == nullptr) {
    return {
        Failure{MessageId::ArchiveUnreadable, archive.normalised + std::string(ARCHIVE_EXTENSION)},
        0};
  }

  switch (row.walker) {
    case WalkerKind::SectorTable:
      return walk_sector_table(state, row);
    case WalkerKind::Bundle:
      return walk_bundles(state, row);
    case WalkerKind::Directory:
      return walk_directory(state);
  }
  return {};
}

}  // namespace

int run(int argc, char** argv) { return run(argc, argv, nullptr); }

int run(int argc, char** argv, BufferAllocator allocate) {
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
    std::optional<std::string> chosen = choose_archive(DIALOG_FILTER_NAME, DIALOG_FILTER_PATTERN);
    if (!chosen) return EXIT_FAILED;  // cancelled: nothing to say
    typed = std::move(*chosen);
  }
  state.output_dir = output_dir_from(executable_path(), NATIVE_PATH_STYLE);

  const ArchivePath archive = classify_archive(typed, NATIVE_PATH_STYLE);
  if (archive.row == nullptr) {
    print_failure({MessageId::Refused, archive.normalised});
    return EXIT_FAILED;
  }

  const WalkOutcome outcome = convert(state, archive, allocate);
  release_buffers(state);
  if (!outcome.failure) print_completed(outcome.skipped);
  if (state.archive != nullptr) std::fclose(state.archive);
  if (outcome.failure) {
    print_failure(*outcome.failure);
    return EXIT_FAILED;
  }
  return outcome.skipped > 0 ? EXIT_FAILED : EXIT_COMPLETE;
}
