// `pak2bmp list`: what the sources hold, from the records' headers alone.
#pragma once

#include <string>
#include <vector>

#include "manifest/manifest.h"
#include "sources/sources.h"

struct ListOptions {
  std::vector<std::string> sources;
  CategorySet only = ALL_CATEGORIES;
  bool json = false;
};

// Runs the command; returns the exit status: 0, or 1 when a unit was skipped or anything failed.
[[nodiscard]] int run_list(const ListOptions& options);

// The walk of one archive into `entry`: every picture with its unique stem, position,
// CRC-32, header size and room (record_room.h) ("file" null, "status" "listed"), every skipped
// unit. Decodes nothing.
// The listing's options name the format "none".
// `chunk` and `item` are the walk's buffers (CHUNK_SIZE and ITEM_SIZE bytes).
void list_archive(const CatalogueRow& row, const IndexBlock& index, const ByteSource& archive,
                  std::uint8_t* chunk, std::uint8_t* item, ManifestArchive& entry);
