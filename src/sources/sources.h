// The SOURCE arguments of extract and list: which archives they name, and opening each one.
//
// A source is a disc folder (1ST.BIN and any of the six archives, their names in any letter
// case), one archive file, with 1ST.BIN beside it unless it is SSCG, or a disc image (a cue
// sheet, an ISO or a raw image, told by its bytes): resolving an image lists the archives beside
// its 1ST.BIN, and opening one gives a ByteSource over its extent, read in place, so nothing
// after open_archive needs to know.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_source.h"
#include "base/catalogue.h"
#include "base/index_block.h"
#include "base/result.h"
#include "disc/disc_image.h"
#include "manifest/manifest.h"
#include "platform/input_file.h"

enum class SourceKind : std::uint8_t { Folder, Archive, Image };

// The categories a run takes, by their order in CATALOGUE.
using CategorySet = std::array<bool, CATALOGUE.size()>;
inline constexpr CategorySet ALL_CATEGORIES = {true, true, true, true, true, true};

// Parses "bgcg,SSCG" (any letter case, spaces around names ignored). On an unknown name returns
// false with that name in `bad`.
[[nodiscard]] bool parse_categories(std::string_view list, CategorySet& set, std::string& bad);

// The upper-case names of the set, for the manifest; empty when it holds every category.
[[nodiscard]] std::vector<std::string> category_names(const CategorySet& set);

// One archive that a source holds.
struct SourceArchive {
  const CatalogueRow* row = nullptr;
  std::int32_t source = 0;  // index into ResolvedSources::sources
  SourceKind kind = SourceKind::Folder;
  std::string archive_path;  // as it will be opened and named in messages
  std::string index_path;    // 1ST.BIN beside it; empty for SSCG
  // From a disc image: the open image (owned by ResolvedSources) and the archive's and
  // 1ST.BIN's files in it (no index file for SSCG).
  const DiscImage* image = nullptr;
  const DiscFile* image_file = nullptr;
  const DiscFile* image_index = nullptr;
};

struct ResolvedSources {
  std::vector<ManifestSource> sources;
  std::vector<SourceArchive> archives;             // by source, then in the catalogue's order
  std::vector<std::unique_ptr<DiscImage>> images;  // open for as long as the archives are read
};

// Resolves every source. Fails for the first that is missing or unreadable (CannotRead), is no
// disc image (a code of an image that can't be read), holds no archive of the set
// (NoArchiveInFolder) or is a file named as no archive (NotAnArchive).
[[nodiscard]] Result<void> resolve_sources(const std::vector<std::string>& typed,
                                           const CategorySet& only, ResolvedSources& resolved);

// An archive opened for a walk.
struct OpenArchive {
  InputFile file;
  ByteSource bytes;
  std::unique_ptr<IndexBlock> index;  // zero for SSCG, which reads none
};

// What the manifest says of an archive read from a disc image: the image, its track and the
// archive's extent. Nothing for the other kinds.
[[nodiscard]] std::optional<ManifestImageExtent> image_extent(const SourceArchive& archive);

// Opens the archive and loads its index block. Fails with CannotRead, NoIndexBeside or
// IndexTooShort; whatever was opened stays in `open` for close_archive.
[[nodiscard]] Result<void> open_archive(const SourceArchive& archive, OpenArchive& open);
void close_archive(OpenArchive& open);
