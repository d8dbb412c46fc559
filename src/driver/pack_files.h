// Reading a file whole, and writing a set of files so that either all of them end up under
// their final names or none does. Paths are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_source.h"
#include "pack/splice.h"
#include "platform/input_file.h"

[[nodiscard]] bool is_file(const std::string& path);
// The last component of a path.
[[nodiscard]] std::string file_name_of(const std::string& path);
// Whether two paths name one folder or one file (false when either is missing).
[[nodiscard]] bool same_folder(const std::string& a, const std::string& b);
// The path with its extension (if any) replaced by `extension` (".cue").
[[nodiscard]] std::string with_extension(const std::string& path, const std::string& extension);
// Removes a file, if it is there.
void remove_file(const std::string& path);
// The size of a file, or -1 with the reason.
[[nodiscard]] std::int64_t file_size_of(const std::string& path, std::string& reason);

[[nodiscard]] bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes,
                                   std::string& reason);
// All the bytes of a source (a file's extent in a disc image); false when it ends early.
[[nodiscard]] bool read_whole_source(const ByteSource& source, std::vector<std::uint8_t>& bytes);

// A file to write, and where its bytes come from.
struct StagedFile {
  std::string path;                                  // the final name
  const std::vector<std::uint8_t>* bytes = nullptr;  // what it holds, or else:
  std::string copy_of;                               // a file whose bytes it holds, whole; or else
  const InputFile* open_file = nullptr;              // that file, open, whose bytes it takes, or
  const ByteSource* source = nullptr;                // a source whose bytes it takes:
  const std::vector<Stretch>* stretches = nullptr;   // in these stretches; whole without them
};

// Writes every file under a temporary name beside its final one (platform/output_file.h), up to
// `jobs` of them at once; only when all are complete are they renamed. On failure nothing is
// left under a temporary name, none of the files is left under its final name, and
// `failed_path` and `reason` say what failed (the first such file in the list).
[[nodiscard]] bool write_all_or_none(const std::vector<StagedFile>& files, std::size_t jobs,
                                     std::string& failed_path, std::string& reason);
