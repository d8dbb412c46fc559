/*
 * Reads whole files and byte sources into memory, and writes a set of output files in two passes.
 * In the first pass each file's contents go into a temporary, from memory, from a byte source or
 * by copying another file; in the second the temporaries are committed in list order. A failure in
 * either pass triggers a cleanup before the function returns, so nothing may be renamed until the
 * first pass has ended. Errors come back as a false or -1 result, with a reason text where the
 * caller passes one.
 */
#include "driver/pack_files.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/command_texts.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "platform/system_error.h"

namespace {

// Going through char8_t makes the path library take the bytes as UTF-8; a plain std::string would
// be read in the platform's narrow encoding, which on Windows need not be UTF-8.
std::filesystem::path native(const std::string& utf8) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// The system's words, starting in lower case as the tool's messages do.
std::string lower_first(std::string text) {
  // 'A' is 65 and 'a' is 97, hence 32. The range test leaves the bytes of multi-byte UTF-8
  // characters alone.
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return text;
}

// Copies in pieces of COPY_PIECE bytes.
constexpr std::size_t COPY_PIECE = std::size_t{1} << 20;

// Writes the file's bytes, or those of the file it copies, into `out`.
bool write_contents(const StagedFile& file, OutputFile out, std::string& reason) {
  // The first origin set wins: memory, then source, then copy_of. An empty vector still counts as
  // set and gives an empty file.
  if (file.bytes != nullptr) {
    if (write_output_file(out, file.bytes->data(), file.bytes->size())) return true;
    reason = last_system_error();
    return false;
  }
  if (file.source != nullptr) {
    std::vector<std::uint8_t> piece(COPY_PIECE);
    // Advances by what was read, not by the piece size, so short reads are fine. With full reads,
    // 2.5 MiB takes pieces of 1, 1 and 0.5 MiB; size 0 writes nothing and succeeds.
    for (std::int64_t done = 0; done < file.source->size;) {
      const std::size_t got = read_at(*file.source, done, piece.data(), piece.size());
      // Without this stop, a source shorter than its stated size would loop forever.
      if (got == 0) {
        reason = "the source ended early";
        return false;
      }
      if (!write_output_file(out, piece.data(), got)) {
        reason = last_system_error();
        return false;
      }
      done += static_cast<std::int64_t>(got);
    }
    return true;
  }
  InputFile in;
  InputFileError error;
  if (!open_input_file(file.copy_of, in, &error)) {
    reason = error.reason;
    return false;
  }
  std::vector<std::uint8_t> piece(COPY_PIECE);
  std::int64_t done = 0;
  bool written = true;
  // Failures leave the loop instead of returning, so that the input is closed on every path from
  // here.
  while (written && done < in.size) {
    const std::size_t got = read_input_file_at(in, done, piece.data(), piece.size());
    if (got == 0) break;
    written = write_output_file(out, piece.data(), got);
    // Taken at once, before closing the input can replace the system's last error.
    if (!written) reason = last_system_error();
    done += static_cast<std::int64_t>(got);
  }
  close_input_file(in);
  if (written && done != in.size) reason = "the file ended early: " + file.copy_of;
  // Both tests are needed: `done` also advances past a piece whose write failed, so it can reach
  // the size on a failed last piece.
  return written && done == in.size;
}

}  // namespace

void remove_file(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(native(path), ignored);
}

std::string with_extension(const std::string& path, const std::string& extension) {
  // "disc.bin" with ".cue" gives "disc.cue", and so does "disc"; only the last extension is
  // replaced.
  const std::u8string result = native(path).replace_extension(native(extension)).u8string();
  return {reinterpret_cast<const char*>(result.data()), result.size()};
}

bool is_file(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(native(path), error);
}

std::string file_name_of(const std::string& path) {
  const std::u8string name = native(path).filename().u8string();
  return {reinterpret_cast<const char*>(name.data()), name.size()};
}

bool same_folder(const std::string& a, const std::string& b) {
  std::error_code error;
  // Compares what the paths lead to, not their spelling, so "disc" and "./disc" match.
  return std::filesystem::equivalent(native(a), native(b), error);
}

std::int64_t file_size_of(const std::string& path, std::string& reason) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(native(path), error);
  if (!error) return static_cast<std::int64_t>(size);
  reason = lower_first(error.message());
  return -1;
}

bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes,
                     std::string& reason) {
  InputFile file;
  InputFileError error;
  if (!open_input_file(path, file, &error)) {
    reason = error.reason;
    return false;
  }
  // The size found on opening fixes how much is read. After an early end the vector keeps this
  // full length, so its contents count only when the result is true.
  bytes.resize(static_cast<std::size_t>(file.size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const std::size_t n = read_input_file_at(file, static_cast<std::int64_t>(got),
                                             bytes.data() + got, bytes.size() - got);
    if (n == 0) break;
    got += n;
  }
  close_input_file(file);
  if (got != bytes.size()) {
    reason = "the file ended early";
    return false;
  }
  return true;
}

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

bool write_all_or_none(const std::vector<StagedFile>& files, std::string& failed_path,
                       std::string& reason) {
  // Slot i belongs to files[i]. A handle of -1 marks a slot with nothing to discard.
  std::vector<OutputFile> temporaries(files.size());
  const auto discard_all = [&] {
    for (OutputFile& t : temporaries) {
      if (t.handle != -1) discard_output_file(t);
    }
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    failed_path = files[i].path;
    if (!create_temporary_file(files[i].path, temporaries[i])) {
      // Fetched before the discards, whose own system calls could overwrite the error.
      reason = last_system_error();
      discard_all();
      return false;
    }
    if (!write_contents(files[i], temporaries[i], reason)) {
      discard_all();
      return false;
    }
  }
  // All are whole: now each takes its final name. One that can't leaves none of them there.
  for (std::size_t i = 0; i < files.size(); ++i) {
    const CommitResult result = commit_output_file(temporaries[i], files[i].path);
    if (result == CommitResult::Committed) continue;
    failed_path = files[i].path;
    reason = result == CommitResult::NotReplaceable ? std::string(REASON_NOT_REPLACEABLE)
                                                    : last_system_error();
    // If the third of five fails (i = 2), files 0 and 1 already have their final names and are
    // removed, while temporaries 3 and 4 are discarded.
    for (std::size_t k = 0; k < i; ++k) remove_file(files[k].path);
    for (std::size_t k = i + 1; k < files.size(); ++k) discard_output_file(temporaries[k]);
    return false;
  }
  return true;
}
