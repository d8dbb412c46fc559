// The folders of edits of one extract, and the picture files people saved in them, found for
// each picture of the manifest. pack reads its edits through this and status tells what was
// edited through it, so that both find the same files by the same rules.
//
// An extract is edited in its own folder, and often in more folders besides, one for each member
// of a team, each holding the pictures that member edited. The first folder holds the manifest,
// and every name and path comes from it. A later folder may hold a manifest of its own (its
// member extracted the same disc himself): that must describe the same archives, and is read
// only for its records of the files it wrote (size, CRC-32, time), never for a path, so that a
// folder from someone else can't steer what is read.
//
// A picture's file is found in the folder of its archive by the name extract gave it, in any
// letter case, with the extension .png or .bmp in any letter case, whichever of the two formats
// extract wrote: "TELOP002.PNG", "telop002.png", or "TELOP002.bmp" saved from an editor into an
// extract written as PNG (pack reads a file by its content either way). Letter case is ignored
// on every system alike: extract gives no two pictures of an archive names that differ only so.
// A .png or .bmp file in an archive's folder that is no picture's is unknown; files of other kinds
// (notes, an editor's layered original) and those outside the archives' folders (manifest.json,
// index.html) are passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "manifest/manifest.h"
#include "manifest/picture_files.h"

// One folder of edits.
struct EditFolder {
  std::string path;           // as given
  std::string manifest_path;  // its manifest.json, there or not
  // A later folder's own manifest, when it has one; the first folder's is EditFolders::manifest.
  std::optional<Manifest> own;
  std::int64_t trusted_before_ns = 0;  // as trusted_before_of gives it; 0 without a manifest
  // For each archive of the first manifest, its index in the folder's own manifest, or NO_RECORD
  // where that lacks it (the files there are then compared with the first manifest's records).
  std::vector<std::size_t> records;
};

inline constexpr std::size_t NO_RECORD = static_cast<std::size_t>(-1);

struct EditFolders {
  Manifest manifest;                // the first folder's: every name comes from it
  std::vector<EditFolder> folders;  // the first first
};

// Whether two archives of manifests are one archive: the same name, size and CRC-32, and the
// same pictures in the same records.
[[nodiscard]] bool same_archive(const ManifestArchive& a, const ManifestArchive& b);

// The archives of `manifest` that are the same archive as its archive `archive`, that one first,
// in the manifest's order: an extract of two sources of one disc (its folder and its image)
// holds each archive twice, the second time in a folder of its own ("TELOPCG~2"), and the edits
// in both folders are edits of the one archive.
[[nodiscard]] std::vector<std::size_t> same_archives(const Manifest& manifest,
                                                     std::size_t archive);

// Reads the first folder's manifest (failing as load_manifest does) and those of the later
// folders that have one (a manifest.json that is there must be read). A later folder that is
// no folder fails with EditFolderMissing; a later manifest that lists an archive the first
// doesn't (same_archive) with ManifestOtherDisc, its path the subject, detail.other the first
// manifest's path and detail.name the archive's name.
[[nodiscard]] Result<EditFolders> open_edit_folders(std::span<const std::string> paths);

// A file found for a picture.
struct FoundFile {
  std::size_t folder = 0;   // in EditFolders::folders
  std::size_t archive = 0;  // the archive of the manifest whose folder it is in
  std::size_t picture = 0;  // in that archive's pictures
  std::string file;         // relative to its folder of edits, "/" between folders
  std::string path;         // the folder of edits and `file`, in the platform's spelling
};

// A .png or .bmp file in an archive's folder that is no picture's.
struct UnknownFile {
  std::size_t folder = 0;
  std::string file;  // as FoundFile's
  std::string path;
  std::string nearest;  // the picture whose name is nearest to its ("TELOPCG/TELOP002"), or empty
};

struct EditFiles {
  // For each archive of the manifest, for each of its pictures, the files found for it: whatever
  // stands under a matching name (a folder or a FIFO too, for the reader to refuse), in the
  // order of the folders and then of the names' bytes. A picture that has no file has none.
  std::vector<std::vector<std::vector<FoundFile>>> found;
  std::vector<UnknownFile> unknown;  // by folder of edits, archive folder, then name
};

// Lists each archive's folder once in every folder of edits, and finds each picture's files
// there. A picture whose file the manifest puts outside its archive's folder (only a manifest
// written by hand does) is looked for under that path alone.
[[nodiscard]] EditFiles find_edit_files(const EditFolders& folders);

// The files found for picture `picture` in the archives `archives` (same_archives), in the
// order of the folders of edits and then of the archives.
[[nodiscard]] std::vector<FoundFile> files_of(const EditFiles& files,
                                              std::span<const std::size_t> archives,
                                              std::size_t picture);

// What a found file is against the record of the file that extract wrote for its picture into
// its folder of edits (check_picture_file): Unchanged when it holds those bytes, whatever its
// name. A recorded time is trusted only for the very name recorded in that folder's own manifest.
[[nodiscard]] Result<FileState> found_state(const EditFolders& folders, const FoundFile& file);

// Whether two picture files show the same picture: the same width and height and, at every
// pixel, the same colour at the game's 5 bits a channel and the same alpha. Fails with
// CannotRead, or a Picture... code with the path as subject, for a file that can't be read as a
// picture.
[[nodiscard]] Result<bool> same_picture_files(const std::string& a, const std::string& b);
