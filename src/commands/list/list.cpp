/*
 * Lists the pictures of each source archive, as text or as one JSON manifest, and writes no
 * picture files. run_list opens, measures, walks and closes the archives one after another,
 * reusing a single set of buffers. list_archive gives walk_archive callbacks that fill a
 * ManifestArchive through a shared Listing. An archive that can't be opened doesn't stop the rest,
 * but it does decide the exit status.
 */
#include "commands/list/list.h"

#include "base/exit_status.h"
#include "base/run_state.h"
#include "manifest/describe.h"
#include "pack/record_room.h"
#include "platform/text_output.h"
#include "sources/source_entries.h"
#include "texts/command_texts.h"
#include "texts/error_texts.h"
#include "walkers/walk.h"

namespace {

// A picture of a listing: nothing is written, and nothing is known of its streams.
constexpr std::string_view STATUS_LISTED = "listed";

// The state the callbacks reach through their void pointer. The entry is borrowed and must outlive
// the walk; the names start afresh with each archive.
struct Listing {
  ManifestArchive* entry;
  NameBook names;
};

void unit_begins(void* /*context*/, std::int32_t /*countdown*/) {}

WalkStep found_picture(void* context, const FoundPicture& picture) {
  auto& listing = *static_cast<Listing*>(context);
  ManifestPicture described = describe_picture(picture, listing.names);
  described.status = std::string(STATUS_LISTED);
  listing.entry->pictures.push_back(std::move(described));
  return WalkStep::Continue;
}

void unit_skipped(void* context, const SkippedUnit& unit) {
  // A skipped unit is only recorded here; run_list later turns it into a failed exit status.
  static_cast<Listing*>(context)->entry->skipped_units.push_back(describe_skipped_unit(unit));
}

// Pictures come first and skipped units after them, whatever their order in the archive.
std::string listing_text(const ManifestArchive& archive) {
  std::string text;
  for (const ManifestPicture& p : archive.pictures) {
    text += list_picture_line(archive.folder, p.stem, p.width, p.height, p.offset, p.length,
                              p.room.value_or(0));
  }
  for (const ManifestSkippedUnit& u : archive.skipped_units) {
    text += list_skipped_line(archive.folder, u.label, u.reason);
  }
  return text;
}

}  // namespace

void list_archive(const CatalogueRow& row, const IndexBlock& index, const ByteSource& archive,
                  std::uint8_t* chunk, std::uint8_t* item, ManifestArchive& entry) {
  Listing listing{&entry, {}};
  const WalkInput input{row, index, archive, {chunk, item}};
  const WalkConsumer consumer{&listing, unit_begins, found_picture, unit_skipped};
  ArchiveLayout layout;
  (void)walk_archive(input, consumer, &layout);  // this consumer never ends a walk
  // The room pack's in-place decision goes by, for the records this walk found.
  for (ManifestPicture& p : entry.pictures) {
    // Done after the walk, since record_room works from the layout that the walk was given to
    // fill. The -1 marks a picture without an item, which keeps it apart from item 0.
    p.room = record_room(layout, p.unit, p.item.value_or(-1), p.length);
  }
}

int run_list(const ListOptions& options) {
  ResolvedSources resolved;
  if (const Result<void> found = resolve_sources(options.sources, options.only, resolved); !found) {
    write_text(TextStream::Error, error_text(found.error()));
    return EXIT_FAILED;
  }
  Manifest manifest = start_manifest(resolved, options.only);
  manifest.options.format = "none";  // a listing writes no pictures

  const WalkBufferSpace buffers;
  if (!buffers.complete()) {
    write_text(TextStream::Error, OUT_OF_MEMORY_LINE);
    return EXIT_FAILED;
  }
  // Lives across the loop, unlike the name book in Listing, so every archive's entry is started
  // with the same one.
  NameBook folders;
  bool failed = false;
  for (const SourceArchive& archive : resolved.archives) {
    OpenArchive open;
    if (const Result<void> opened = open_archive(archive, open); !opened) {
      // Closed after a failed opening as well. Such an archive gets no entry, so JSON output
      // leaves it out and only the error line names it.
      close_archive(open);
      write_text(TextStream::Error, error_text(opened.error()));
      failed = true;
      continue;
    }
    ManifestArchive entry = start_archive_entry(archive, folders);
    measure_archive(open.bytes, buffers.chunk.get(), CHUNK_SIZE, entry);
    list_archive(*archive.row, *open.index, open.bytes, buffers.chunk.get(), buffers.item.get(),
                 entry);
    close_archive(open);
    // The entry is still listed; only the exit status changes.
    if (!entry.skipped_units.empty()) failed = true;
    // Text goes out archive by archive, and has to be made before the entry is moved into the
    // manifest.
    if (!options.json) write_text(TextStream::Output, listing_text(entry));
    manifest.archives.push_back(std::move(entry));
  }
  // JSON is a single document, so it waits for the last archive; it is printed even when some
  // archives failed.
  if (options.json) write_text(TextStream::Output, manifest_to_json(manifest));
  return failed ? EXIT_FAILED : EXIT_COMPLETE;
}
