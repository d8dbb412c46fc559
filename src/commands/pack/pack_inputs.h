// What pack reads and decides before it writes anything: the manifest, the disc and, for each
// archive that was extracted, which of its pictures changed and the archive rebuilt with them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/index_block.h"
#include "base/result.h"
#include "commands/pack/pack_request.h"
#include "disc/disc_image.h"
#include "manifest/edit_files.h"
#include "manifest/manifest.h"
#include "output/read_picture.h"
#include "pack/archive_walk.h"
#include "pack/pack_archive.h"
#include "platform/input_file.h"

struct InputFileCloser {
  void operator()(InputFile* file) const;
};

// One archive of the disc and what becomes of it.
struct ArchiveWork {
  const CatalogueRow* row = nullptr;
  std::string path;                           // in DISC
  const DiscFile* image_file = nullptr;       // its file when DISC is a disc image
  const ManifestArchive* manifest = nullptr;  // none: it was not extracted, and is copied
  const ManifestSource* origin = nullptr;     // the source the manifest took it from
  // Opened only when a picture of it may have changed: the file in DISC (none in an image), and
  // its bytes, read where they are wanted.
  std::unique_ptr<InputFile, InputFileCloser> file;
  ByteSource source;
  WalkedArchive walked;
  PackedArchive packed;
};

// The disc: 1ST.BIN and its index block, and every archive with its entry in the manifest.
// DISC is a folder, or a disc image whose files are read in place.
struct DiscWork {
  std::unique_ptr<DiscImage> image;      // open while the disc is read and written; or none
  const DiscFile* index_file = nullptr;  // 1ST.BIN in the image
  std::string index_path;                // empty when DISC has no 1ST.BIN
  std::vector<std::uint8_t> first_bin;
  IndexBlock index{};
  std::vector<ArchiveWork> archives;
};

// What keeps pack from writing that concerns one picture, one archive or one file that no
// picture has: every one of them is found and told before the run stops. Each is counted as
// what it is about.
struct PackProblems {
  std::vector<Error> errors;  // in the order found: archive by archive, picture by picture
  std::int64_t pictures = 0;  // picture files that can't be packed
  std::int64_t archives = 0;  // archives that can't be rebuilt, or whose rebuilt file doesn't fit
  std::int64_t files = 0;     // .png and .bmp files that are no picture's
};

// Each fails with the Error that stops the run.

// The folders of edits: PICTURES with its manifest, and the later folders with theirs, if any.
[[nodiscard]] Result<void> read_edit_folders(const PackRequest& request, EditFolders& folders);

// The files of the folders of edits, once the manifest's paths are known to lie inside them:
// every archive folder in each must stay inside it, links followed. A .png or .bmp file that is
// no picture's goes into `problems` (UnknownPictureFile), or only is named with
// --ignore-unknown.
[[nodiscard]] Result<void> find_edits(const PackRequest& request, const EditFolders& folders,
                                      EditFiles& files, PackProblems& problems);

// DISC's 1ST.BIN and its archives.
[[nodiscard]] Result<void> read_disc(const PackRequest& request, DiscWork& disc);

// The archives' entries in the manifest; every archive of the manifest must be on the disc.
[[nodiscard]] Result<void> match_manifest(const PackRequest& request, const Manifest& manifest,
                                          const std::string& manifest_path, DiscWork& disc);

// Opens an archive of the disc for reading (`w.file`, `w.source`).
[[nodiscard]] Result<void> open_archive(const DiscWork& disc, ArchiveWork& w);

// One archive that was extracted: is it the one the manifest describes, which of its pictures
// changed, and the archive rebuilt with them (in `w.packed`).
// Its pictures' files are those found in every folder of edits, in the archive's own folder and
// in those of the same archive from another source. Every picture that can't be packed (two of
// its files that show different edits too: EditsDiffer), or the archive when it can't be
// rebuilt with them, goes into `problems`, the archive then left unbuilt; only what is not about
// one picture or the archive's limits fails.
[[nodiscard]] Result<void> pack_one(const PackRequest& request, const EditFolders& folders,
                                    const EditFiles& files, const DiscWork& disc, ArchiveWork& w,
                                    PackProblems& problems);
