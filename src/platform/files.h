// Finding and naming files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The path to open for `name` in `directory` (empty, or ending in its separator). On Windows
// that is simply `directory` + `name`. On POSIX an entry spelled exactly `name` wins; otherwise
// the first entry, in byte order, whose name differs from it only in ASCII letter case; with
// neither, `directory` + `name`.
[[nodiscard]] std::string find_in_directory(const std::string& directory, std::string_view name);

// A file name stored as Shift-JIS text (code page 932) in UTF-8, on every system and whatever its
// code page; each byte that doesn't convert becomes "_", and so do "/" and a zero byte.
[[nodiscard]] std::string file_name_from_sjis(std::string_view sjis);

// Paths below are UTF-8 (on POSIX: bytes, as the file system has them).

// Creates the folder `path` and every missing folder above it, as `mkdir -p` does. True when it
// is a folder afterwards (also when it was one before); otherwise false, with why in `reason`
// ("not a folder: <path>" when a file stands in the way, or the system's own words). Where
// `made` is given, it gets the length of each leading part of `path` that was made a folder.
[[nodiscard]] bool create_directories(const std::string& path, std::string& reason,
                                      std::vector<std::size_t>* made = nullptr);

// create_directories with the reason starting in lower case, as the tool's messages have it.
[[nodiscard]] bool make_folders(const std::string& path, std::string& reason);

// The separator that the platform's paths are spelled with: "\\" on Windows, "/" elsewhere.
[[nodiscard]] char native_separator();

// `folder`, the platform's separator unless it ends in one, and `name` (nothing is put before
// `name` when the folder is empty).
[[nodiscard]] std::string join_path(std::string_view folder, std::string_view name);

// Whether `path` names a folder (following symbolic links).
[[nodiscard]] bool is_directory(const std::string& path);

// The names of the entries in the folder `path`, without "." and "..", in byte order; empty
// when it can't be read.
[[nodiscard]] std::vector<std::string> list_directory(const std::string& path);

// What stands at a path, and where it really is: so that a command reads only what lies inside
// the folder it was given.

enum class PathKind {
  Missing,  // nothing, or a link to nothing
  File,     // a regular file; also what can't be looked at (opening it then says why)
  Folder,
  Other,  // a FIFO, a device, a socket
};

// What `path` names, links followed.
[[nodiscard]] PathKind path_kind(const std::string& path);

// Whether `path` itself is a symbolic link (on Windows: any reparse point, a junction too).
[[nodiscard]] bool is_link(const std::string& path);

// The absolute path of the file or folder that `path` names, every link, "." and ".." resolved
// (on Windows the final path of the opened file, without its "\\?\"); empty when it can't be
// resolved (nothing there, a link to nothing, no permission).
[[nodiscard]] std::string resolved_path(const std::string& path);

// Whether `inner` is `folder` or lies below it; both as resolved_path gives them. On Windows
// letter case is ignored.
[[nodiscard]] bool path_is_within(const std::string& folder, const std::string& inner);

// Whether `path` names a regular file (following symbolic links).
[[nodiscard]] bool is_file(const std::string& path);

// Whether two paths name one file or one folder (false when either is missing).
[[nodiscard]] bool same_file(const std::string& a, const std::string& b);

// Removes a file (or a link, not what it points to), if it is there.
void remove_file(const std::string& path);

// Removes the folder `path` if it is there and empty.
void remove_empty_folder(const std::string& path);

// Whether anything stands at `path`: a file, a folder, a special file or a link (even one that
// leads nowhere).
[[nodiscard]] bool entry_exists(const std::string& path);

// What making the folder `path` (as create_directories makes it) would end at, when that is
// there already: `path` itself when it is there, "disc" for "disc/not-there/.."; empty when
// the folder is still to be made.
[[nodiscard]] std::string existing_target_of(const std::string& path);

// The size of a file, or -1 with the reason.
[[nodiscard]] std::int64_t file_size_of(const std::string& path, std::string& reason);

// What a regular file's directory entry says of it: its size, and when it was last written, in
// nanoseconds since 1970 as precisely as the file system keeps it (1 ns on ext4, 100 ns on NTFS,
// 2 s on FAT). Either changes when the file is written; neither needs the file opened.
struct FileStamp {
  std::int64_t size = 0;
  std::int64_t written_ns = 0;

  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path`; false with the reason when it is missing or not a regular file.
[[nodiscard]] bool file_stamp_of(const std::string& path, FileStamp& stamp, std::string& reason);

// Every byte of the file at `path`; false with the reason when it can't be read whole.
[[nodiscard]] bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes,
                                   std::string& reason);

// The absolute form of `path` (relative to the current folder), spelled as the platform does;
// `path` itself when the current folder can't be found.
[[nodiscard]] std::string absolute_path(const std::string& path);

// Paths as text: nothing below looks at the file system.

// The last component of a path ("" when it ends in a separator).
[[nodiscard]] std::string file_name_of(std::string_view path);

// The path with the extension of its last component (if any) replaced by `extension` (".cue").
// A name that starts with its only "." (".hidden"), "." and ".." have no extension.
[[nodiscard]] std::string with_extension(std::string_view path, std::string_view extension);
