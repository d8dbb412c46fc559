/*
 * Writes sets of files under temporary names on a background thread, then gives them their final
 * names together. start_writing starts a batch and returns; wait_for_writing joins the thread and
 * reports the first failure; further batches may follow before commit_all_or_none. The vectors of
 * StagedWrite run in parallel, one index for each file, and the workers use them without a lock,
 * so the caller leaves them alone until it has waited. Contents come from memory, another file, a
 * byte source or a list of stretches.
 */
#include "commands/pack/pack_files.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "pack/parallel.h"
#include "platform/file_copy.h"
#include "platform/file_set.h"
#include "platform/files.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "platform/system_error.h"
#include "texts/command_texts.h"

namespace {

// Copies in pieces of COPY_PIECE bytes where the bytes come through a source.
constexpr std::size_t COPY_PIECE = std::size_t{1} << 20;

constexpr std::string_view SOURCE_ENDED = "the source ended early";
constexpr std::string_view FILE_ENDED = "the file ended early: ";

bool write_bytes(OutputFile out, const std::uint8_t* data, std::size_t size, std::string& reason) {
  if (write_output_file(out, data, size)) return true;
  // Read at once, before another system call can replace the error.
  reason = last_system_error();
  return false;
}

bool write_zeros(OutputFile out, std::int64_t length, std::string& reason) {
  static constexpr std::array<std::uint8_t, SECTOR_SIZE> zeros{};
  for (std::int64_t left = length; left > 0;) {
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(left, SECTOR_SIZE));
    if (!write_bytes(out, zeros.data(), count, reason)) return false;
    left -= static_cast<std::int64_t>(count);
  }
  return true;
}

// `length` bytes of an open file from `from`, by the system's copy where it has one.
bool copy_part(const InputFile& in, const std::string& name, std::int64_t from, std::int64_t length,
               OutputFile out, std::string& reason) {
  const CopyResult result = copy_file_part(in, from, length, out);
  if (result.write_failed) {
    reason = last_system_error();
    return false;
  }
  // A short copy without a write error is reported as the input having ended early.
  if (result.copied == length) return true;
  reason = std::string(FILE_ENDED) + name;
  return false;
}

// `length` bytes of a source from `from`, through a buffer.
bool copy_source_part(const ByteSource& source, std::int64_t from, std::int64_t length,
                      OutputFile out, std::string& reason) {
  std::vector<std::uint8_t> piece(
      std::min<std::size_t>(COPY_PIECE, static_cast<std::size_t>(length)));
  for (std::int64_t done = 0; done < length;) {
    // A read may return less than asked, so progress is counted by what arrived; 2.5 MiB takes at
    // least three rounds.
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(length - done, COPY_PIECE));
    const std::size_t got = read_at(source, from + done, piece.data(), wanted);
    if (got == 0) {
      reason = SOURCE_ENDED;
      return false;
    }
    if (!write_bytes(out, piece.data(), got, reason)) return false;
    done += static_cast<std::int64_t>(got);
  }
  return true;
}

// `length` bytes of the file's original (its open file or source) from `from`: those it holds,
// then zeros.
bool write_original(const StagedFile& file, std::int64_t from, std::int64_t length, OutputFile out,
                    std::string& reason) {
  const std::int64_t size = file.open_file != nullptr ? file.open_file->size : file.source->size;
  // With a size of 5000, from 4096 and length 2048, 904 bytes are copied and 1144 zeros follow; a
  // start past the end gives zeros only.
  const std::int64_t held = std::clamp<std::int64_t>(size - from, 0, length);
  if (held > 0) {
    const bool copied = file.open_file != nullptr
                            ? copy_part(*file.open_file, file.copy_of, from, held, out, reason)
                            : copy_source_part(*file.source, from, held, out, reason);
    if (!copied) return false;
  }
  return write_zeros(out, length - held, reason);
}

// Writes the file's bytes, or those it takes from another file or a source, into `out`.
bool write_contents(const StagedFile& file, OutputFile out, std::string& reason) {
  if (file.bytes != nullptr) {
    return write_bytes(out, file.bytes->data(), file.bytes->size(), reason);
  }
  // With neither an open file nor a source, the file at copy_of is copied whole and stretches are
  // not looked at; the code below relies on one of the two being set.
  if (file.open_file == nullptr && file.source == nullptr) {
    InputFile in;
    InputFileError error;
    if (!open_input_file(file.copy_of, in, &error)) {
      reason = error.reason;
      return false;
    }
    const bool copied = copy_part(in, file.copy_of, 0, in.size, out, reason);
    close_input_file(in);
    return copied;
  }
  if (file.stretches == nullptr) {
    const std::int64_t size = file.open_file != nullptr ? file.open_file->size : file.source->size;
    return write_original(file, 0, size, out, reason);
  }
  for (const Stretch& s : *file.stretches) {
    const bool written = s.bytes != nullptr
                             ? write_bytes(out, s.bytes->data(), s.bytes->size(), reason)
                             : write_original(file, s.from, s.length, out, reason);
    if (!written) return false;
  }
  return true;
}

}  // namespace

// Returns false if the source ends before its stated size; bytes then keeps its full length, with
// only the front filled.
bool read_whole_source(const ByteSource& source, std::vector<std::uint8_t>& bytes) {
  bytes.resize(static_cast<std::size_t>(source.size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const std::size_t n =
        read_at(source, static_cast<std::int64_t>(got), bytes.data() + got, bytes.size() - got);
    if (n == 0) return false;
    got += n;
  }
  return true;
}

StagedWrite::~StagedWrite() {
  // The thread still uses the temporaries, so it must end before they are discarded.
  if (thread.joinable()) thread.join();
  for (OutputFile& t : temporaries) {
    if (t.handle != -1 || t.slot != -1) discard_output_file(t);
  }
}

// The thread keeps a reference to staged, which must therefore stay where it is until joined. An
// earlier batch is joined first, because growing the vectors could move elements its workers are
// using.
void start_writing(StagedWrite& staged, std::vector<StagedFile> files, std::size_t jobs) {
  if (staged.thread.joinable()) staged.thread.join();
  const std::size_t first = staged.files.size();
  const std::size_t count = files.size();
  for (StagedFile& f : files) staged.files.push_back(std::move(f));
  staged.temporaries.resize(first + count);
  staged.reasons.resize(first + count);
  staged.written.resize(first + count, 0);
  // Each file on a thread of its own: the system copies one file's bytes while it writes
  // another's.
  staged.thread = std::thread([&staged, first, count, jobs] {
    // Between one worker and one for each file: 8 jobs and 3 files give 3, and an empty batch
    // still asks for 1.
    for_each_index(
        count, std::max<std::size_t>(1, std::min(jobs, count)),
        [&staged, first](std::size_t k, std::size_t) {
          const std::size_t i = first + k;
          if (!create_temporary_file(staged.files[i].path, staged.temporaries[i])) {
            staged.reasons[i] = last_system_error();
            return;
          }
          staged.written[i] =
              write_contents(staged.files[i], staged.temporaries[i], staged.reasons[i]) ? 1 : 0;
        });
  });
}

Result<void> wait_for_writing(StagedWrite& staged) {
  if (staged.thread.joinable()) staged.thread.join();
  // Starts after the files that earlier waits accepted, so one dropped since then, with written
  // back at 0, is not taken for a failure. On an error waited stays where it was.
  for (std::size_t i = staged.waited; i < staged.files.size(); ++i) {
    if (staged.written[i] != 0) continue;
    return Error{ErrorCode::WriteFailed, staged.files[i].path, {.reason = staged.reasons[i]}};
  }
  staged.waited = staged.files.size();
  return {};
}

// The writing must have been waited for, as a worker may otherwise still be using this temporary.
// The entry stays in the vectors, so later indexes don't shift.
void drop_staged_file(StagedWrite& staged, std::size_t i) {
  if (staged.temporaries[i].handle != -1) discard_output_file(staged.temporaries[i]);
  staged.temporaries[i].handle = -1;
  staged.written[i] = 0;
}

// Doesn't wait itself, so wait_for_writing must have succeeded first. The set points into
// temporaries, and failed indexes the whole set, so the path reported may be one from also.
Result<void> commit_all_or_none(StagedWrite& staged, std::span<const SetFile> also) {
  std::vector<SetFile> set(also.begin(), also.end());
  for (std::size_t i = 0; i < staged.files.size(); ++i) {
    if (staged.temporaries[i].slot == -1) continue;  // dropped
    set.push_back({&staged.temporaries[i], staged.files[i].path});
  }
  std::size_t failed = 0;
  std::string system_reason;
  const CommitResult result = commit_file_set(set, failed, system_reason);
  if (result == CommitResult::Committed) return {};
  return Error{ErrorCode::WriteFailed,
               set[failed].final_path,
               {.reason = commit_failure_reason(result, system_reason)}};
}
