// The small sample disc, built in memory by the disc generator's own code, and one pack of it:
// edits in, rebuilt archive and 1ST.BIN out, verified by a walk of the result.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/index_block.h"
#include "base/memory_source.h"
#include "disc.h"
#include "pack/archive_walk.h"
#include "pack/pack_archive.h"
#include "pack/reencode.h"
#include "pack/verify.h"
#include "support/rgba_picture.h"
#include "support/run_buffers.h"

// Pixels no encoder can shorten: every pixel a span of its own, colours from a small generator.
inline Rgba noise(std::int32_t width, std::int32_t height, std::uint32_t seed,
                  std::uint32_t colours = 256) {
  Rgba out{width, height, std::vector<std::uint8_t>(4 * static_cast<std::size_t>(width) * height)};
  std::uint32_t state = seed * 2654435761u + 1;
  std::uint32_t last = colours;
  for (std::size_t p = 0; p < out.bytes.size() / 4; ++p) {
    std::uint32_t c;
    do {
      state = state * 1664525u + 1013904223u;
      c = (state >> 8) % colours;
    } while (c == last);
    last = c;
    out.bytes[4 * p] = static_cast<std::uint8_t>((c & 31) * 8);
    out.bytes[4 * p + 1] = static_cast<std::uint8_t>(((c >> 5) & 7) * 8);
    out.bytes[4 * p + 2] = static_cast<std::uint8_t>(128 + ((c >> 8) & 7) * 8);
    out.bytes[4 * p + 3] = 255;
  }
  return out;
}

struct Sample {
  Disc disc = build_disc(Scale::Small, 1);
  std::vector<std::uint8_t> first_bin = file("1ST.BIN");
  IndexBlock index = load(first_bin);

  std::vector<std::uint8_t> file(const std::string& name) const {
    for (const DiscFile& f : disc.files) {
      if (f.name == name) return f.bytes;
    }
    return {};
  }
  static IndexBlock load(const std::vector<std::uint8_t>& first_bin) {
    IndexBlock block;
    const std::span<const std::uint8_t> view(first_bin);
    (void)load_index_block(memory_source(view), block);
    return block;
  }
};

// One archive of the sample, its walk, and what a pack of some edits made of it.
struct PackRun {
  Category category;
  const CatalogueRow& row = catalogue_row(category);
  std::vector<std::uint8_t> original;
  std::span<const std::uint8_t> original_view = original;
  ByteSource original_source = memory_source(original_view);
  WalkedArchive walked;
  PackedArchive packed;
  std::optional<Error> failure;             // of the pack, when it failed
  std::vector<std::uint8_t> rebuilt_bytes;  // the rebuilt archive, whole
  std::vector<std::uint8_t> new_first_bin;
  IndexBlock new_index{};
  Result<void> verified;

  PackRun(const Sample& sample, Category c)
      : category(c), original(sample.file(std::string(catalogue_row(c).base_name) + ".PAK")) {
    walked = walk_in_memory(row, sample.index, original);
  }
  PackRun(const PackRun&) = delete;  // its source points into it
  PackRun& operator=(const PackRun&) = delete;

  Picture decoded(std::size_t picture, RunBuffers& buffers) const {
    Picture out;
    (void)decode_to_picture(buffers.state, record_of(original, walked.pictures[picture]), out);
    return out;
  }
  std::size_t find(const std::string& stem) const {
    for (std::size_t i = 0; i < walked.pictures.size(); ++i) {
      if (walked.pictures[i].stem == stem) return i;
    }
    return walked.pictures.size();
  }

  // Packs the edits, writes the table entries into a copy of 1ST.BIN, loads it as the tool
  // would and verifies the rebuilt archive against it.
  void pack(const Sample& sample, std::vector<std::pair<std::size_t, const Rgba*>> edits,
            PackOptions options = {}) {
    RunBuffers a;
    RunBuffers b;
    std::vector<PictureEdit> list;
    for (const auto& [picture, rgba] : edits) {
      list.push_back({picture,
                      walked.pictures[picture].stem,
                      walked.pictures[picture].stem,
                      {rgba->width, rgba->height, rgba->bytes}});
    }
    Result<PackedArchive> result =
        pack_archive(row, sample.index, original_source, walked, list, options);
    packed = {};
    failure.reset();
    if (result) {
      packed = std::move(*result);
    } else {
      failure = std::move(result.error());
    }
    new_first_bin = sample.first_bin;
    for (const TableWrite& w : packed.rebuilt.table) {
      write_be16(new_first_bin.data() + INDEX_BLOCK_OFFSET + w.block_offset, w.sector);
    }
    new_index = Sample::load(new_first_bin);
    if (failure || packed.changed.empty()) return;
    EXPECT_TRUE(read_spliced(original_source, packed.rebuilt.spliced, rebuilt_bytes));
    // As pack verifies: through the splicing, which shows the records that stayed as they were.
    const SplicedView view = spliced_view(original_source, packed.rebuilt.spliced);
    const ByteSource rebuilt = spliced_source(view);
    verified = verify_archive(row, {sample.index, original_source}, walked, {new_index, rebuilt},
                              &view, expected_changes(packed), a.state, b.state);
  }
  const std::vector<std::uint8_t>& rebuilt() const { return rebuilt_bytes; }

  // Packed, rebuilt and verified, with a picture that changed.
  ::testing::AssertionResult succeeded() const {
    if (failure) return ::testing::AssertionFailure() << "failed: " << failure->subject;
    if (packed.changed.empty()) return ::testing::AssertionFailure() << "nothing changed";
    if (!verified) {
      return ::testing::AssertionFailure() << "not verified: " << verified.error().subject;
    }
    return ::testing::AssertionSuccess();
  }
};
