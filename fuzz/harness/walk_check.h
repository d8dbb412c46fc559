// What must hold when a walker meets an arbitrary archive and an arbitrary index block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/catalogue.h"

// How the bytes of one case are split:
//   byte 0       bit 7: the half-width true-colour mode; the rest chooses the category among
//                those of the walker (not for the directory walker)
//   bytes 1, 2   (sector-table and bundle walkers) k, big-endian: the walk visits the first
//                k mod (entries + 1) entries of the category's sector table
//   2 k + 2      (sector-table and bundle walkers) the visited entries and the closing entry,
//                copied into the index block at the table's offset; the rest of the block is 0
//   the rest     the archive, read through fmemopen
//
// Runs the walker of `kind` on it, with the output directory a scratch directory of this
// process, and checks that
// - every file that appeared lies directly in the output directory, and nothing appeared
//   anywhere else in the scratch tree, however the archive names its pictures;
// - every file is a whole bitmap (it starts with "BM" and is as long as its header says);
// - the sector-table and bundle walkers name files by the category's prefix and a number; a
//   sector-table walk that ends without a failure gives every entry a file or a skip;
// - the directory walker writes at most one file per directory entry it can hold;
// - after a walk without a failure, a picture whose archive bytes keep the walker's limits (the
//   range lies whole in the archive and fits the chunk buffer; for the directory, an entry
//   within the bytes read with a plain name of its own) has its file exactly when its record
//   decodes on its own; a bundle walk whose every bundle and picture item keeps the limits
//   writes exactly its picture items, numbered in entry order across the bundles.
// A case whose pictures would add up to more than 64 mask buffers of pixels is passed over: it
// only runs the same code as smaller ones, for minutes. The scratch directory is emptied after
// every case. Returns what went wrong, or an empty
// string.
[[nodiscard]] std::string check_walk(WalkerKind kind, const std::uint8_t* data, std::size_t size);
