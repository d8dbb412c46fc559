// The category catalogue: for each archive base name, its walker, its sector table in the
// index block and the naming of its bitmaps.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

enum class WalkerKind : std::uint8_t {
  SectorTable,  // each range of the sector table is one picture
  Bundle,       // each range is a bundle of pictures
  Directory,    // the archive starts with its own directory
};

enum class Category : std::uint8_t { BGCG, EVENTCG, CHARCG, PORT, TELOPCG, SSCG };

struct CatalogueRow {
  std::string_view base_name;
  WalkerKind walker;
  std::int32_t table_first;  // block offset of the first entry; 0 for Directory
  std::int32_t table_end;    // block offset of the closing entry; 0 for Directory
  std::string_view prefix;   // empty for Directory
  std::int32_t numbering_base;
};

// In the order in which the archive's base name is compared with them.
inline constexpr std::array<CatalogueRow, 6> CATALOGUE = {{
    {"BGCG", WalkerKind::SectorTable, 46432, 48356, "BGCG", 4096},  // 0xB560..0xBCE4, 962 ranges
    {"EVENTCG", WalkerKind::SectorTable, 55152, 55848, "EVENT", 4096},  // 0xD770..0xDA28, 348
    {"CHARCG", WalkerKind::Bundle, 48358, 48430, "CHAR", 4096},         // 0xBCE6..0xBD2E, 36
    {"PORT", WalkerKind::Bundle, 4450, 4452, "PORT", 0},                // 0x1162..0x1164, 1
    {"TELOPCG", WalkerKind::Bundle, 78868, 78892, "TELOP", 4096},       // 0x13414..0x1342C, 12
    {"SSCG", WalkerKind::Directory, 0, 0, "", 0},
}};

// The file beside the archives whose index block holds the sector tables, and the extension of
// an archive's file: "BGCG" is BGCG.PAK. Both are compared in upper case.
inline constexpr std::string_view INDEX_FILE_NAME = "1ST.BIN";
inline constexpr std::string_view ARCHIVE_EXTENSION = ".PAK";

[[nodiscard]] constexpr const CatalogueRow& catalogue_row(Category category) {
  return CATALOGUE[static_cast<std::size_t>(category)];
}
