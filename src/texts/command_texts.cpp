/*
 * Builds the messages that the commands show, as strings: usage errors, failures, progress,
 * listings and the results of extract, pack and status. The functions only return text and leave
 * the printing to their caller. Most give a finished line with its newline; others give a
 * fragment, such as the `REASON_` texts, to be set into a longer sentence. Names, paths and other
 * outside text pass through `printable` on the way in, while words of the program's own are joined
 * as they stand. The pack messages share two helpers, `quoted` for a name in quotes and
 * `pack_error` for the "pak2bmp: subject: reason" shape.
 */
#include "texts/command_texts.h"

#include <algorithm>
#include <cstdio>

#include "base/run_state.h"
#include "codec/span_chain_format.h"
#include "texts/numbers.h"
#include "texts/printable.h"
#include "walkers/sector_table_format.h"

namespace {

// A limit as the texts quote it, the digits in groups of three: 491520 gives "491,520".
std::string limit_text(std::int64_t value) { return grouped_number(value); }

}  // namespace

// "pak2bmp <version>\n"
std::string version_line(std::string_view version) {
  // The conversion is needed: a literal and a `string_view` can't be joined with `+`.
  return "pak2bmp " + std::string(version) + "\n";
}

// "pak2bmp: <what>\n" "Run 'pak2bmp help <command>' to see how to use it.\n", or without a
// command "Run 'pak2bmp help' to see how to use it.\n"
std::string usage_error(std::string_view command, std::string_view what) {
  // The topic brings its own leading space, so an empty command leaves no gap before the closing
  // quote: "pack" gives 'pak2bmp help pack', an empty one 'pak2bmp help'.
  const std::string topic = command.empty() ? "" : " " + printable(command);
  return "pak2bmp: " + printable(what) + "\nRun 'pak2bmp help" + topic +
         "' to see how to use it.\n";
}

// "'<name>' is not an archive (BGCG, EVENTCG, CHARCG, PORT, TELOPCG, SSCG)"
std::string not_a_category(std::string_view name) {
  // A fragment without prefix or newline. The list of names is written out here and again in
  // `REASON_NOT_AN_ARCHIVE`, so the two must be changed together.
  return "'" + printable(name) + "' is not an archive (BGCG, EVENTCG, CHARCG, PORT, TELOPCG, SSCG)";
}

// "unknown help topic '<topic>'"
std::string unknown_help_topic(std::string_view topic) {
  return "unknown help topic '" + printable(topic) + "'";
}

// "pak2bmp: cannot read '<path>': <reason>\n"
std::string cannot_read(std::string_view path, std::string_view reason) {
  return "pak2bmp: cannot read '" + printable(path) + "': " + printable(reason) + "\n";
}

// "pak2bmp: '<path>' is not a disc image this tool can read: <reason>\n"
std::string not_a_disc_image(std::string_view path, std::string_view reason) {
  return "pak2bmp: '" + printable(path) +
         "' is not a disc image this tool can read: " + printable(reason) + "\n";
}

// "pak2bmp: cannot write '<path>': <reason>\n"
std::string cannot_write(std::string_view path, std::string_view reason) {
  return "pak2bmp: cannot write '" + printable(path) + "': " + printable(reason) + "\n";
}

// "pak2bmp: cannot make the folder '<path>': <reason>\n"
std::string cannot_make_folder(std::string_view path, std::string_view reason) {
  return "pak2bmp: cannot make the folder '" + printable(path) + "': " + printable(reason) + "\n";
}

// "holds none of the six archives"
extern const std::string_view REASON_NO_ARCHIVE_IN_FOLDER = "holds none of the six archives";
// "not one of the archives (BGCG, EVENTCG, CHARCG, PORT, TELOPCG, SSCG)"
extern const std::string_view REASON_NOT_AN_ARCHIVE =
    "not one of the archives (BGCG, EVENTCG, CHARCG, PORT, TELOPCG, SSCG)";
// "no 1ST.BIN beside it"
extern const std::string_view REASON_NO_INDEX_BESIDE = "no 1ST.BIN beside it";
// "too short for the archive's table"
extern const std::string_view REASON_INDEX_TOO_SHORT = "too short for the archive's table";
// "out of memory"
extern const std::string_view REASON_OUT_OF_MEMORY = "out of memory";
// "a folder or a read-only file stands under that name"
extern const std::string_view REASON_NOT_REPLACEABLE =
    "a folder or a read-only file stands under that name";

// Turns a failed commit into the reason shown to the user. `NotReplaceable` comes from a look at
// the target before the move is tried, so no failed move stands behind it and it gets a fixed
// text. Any other result hands `system_reason` back unchanged, even `Committed`, so this is to be
// called for failures only.
std::string commit_failure_reason(CommitResult result, const std::string& system_reason) {
  return result == CommitResult::NotReplaceable ? std::string(REASON_NOT_REPLACEABLE)
                                                : system_reason;
}

// "<name>: skipped (<reason>)\n"
std::string skipped_line(std::string_view name, std::string_view reason) {
  // Also the tail of `list_skipped_line`, so a change of wording here shows in the listing too.
  return printable(name) + ": skipped (" + printable(reason) + ")\n";
}

// "<written> pictures written to <folder> (<skipped> skipped, <empty> empty)\n"
std::string extract_done(std::int64_t written, std::string_view folder, std::int64_t skipped,
                         std::int64_t empty) {
  return number_text(written) + " pictures written to " + printable(folder) + " (" +
         number_text(skipped) + " skipped, " + number_text(empty) + " empty)\n";
}

// "<archive>: <written> written, <skipped> skipped, <empty> empty of <total> in <s> s\n"
std::string archive_summary(std::string_view archive, std::int64_t written, std::int64_t skipped,
                            std::int64_t empty, std::int64_t total, double seconds) {
  // Room for 28 digits before the point, the point, two decimals and the terminating zero;
  // `snprintf` would cut a longer number, not write past the end.
  char time[32];
  std::snprintf(time, sizeof time, "%.2f", seconds);
  return printable(archive) + ": " + number_text(written) + " written, " + number_text(skipped) +
         " skipped, " + number_text(empty) + " empty of " + number_text(total) + " in " + time +
         " s\n";
}

// "\r<archive> <done>/<total> [#####.....] <s> s"
std::string progress_line(std::string_view archive, std::int64_t done, std::int64_t total,
                          double seconds) {
  // Must equal the length of the two literals below: `%.*s` prints no more than its string holds,
  // so a larger value alone would leave the bar short.
  constexpr int BAR = 30;
  // Multiplies before it divides, as `done / total` in whole numbers would stay 0 until the end:
  // 50 of 200 gives 1500 / 200 = 7 marks. A total of 0 counts as finished and fills the bar, which
  // also avoids the division by zero. `done` must lie between 0 and `total`; beyond it `BAR -
  // filled` turns negative, which printf takes as no precision at all, and all 30 dots would
  // follow the marks.
  const int filled = total > 0 ? static_cast<int>(done * BAR / total) : BAR;
  // Kept in a variable because `snprintf` reads its characters through a pointer; its length goes
  // along as the precision.
  const std::string shown = printable(archive);
  // A very long archive name makes `snprintf` cut the line at 159 characters, from the right, so
  // the time and the bar go first.
  char line[160];
  // The carriage return in front and the missing newline let each call draw over the line before
  // it. The minimum widths (8 for the name, 5 for each count, 6 for the seconds) keep the columns
  // in place as the numbers grow.
  std::snprintf(line, sizeof line, "\r%-8.*s %5lld/%-5lld [%.*s%.*s] %6.1f s",
                static_cast<int>(shown.size()), shown.data(), static_cast<long long>(done),
                static_cast<long long>(total), filled, "##############################",
                BAR - filled, "..............................", seconds);
  return line;
}

// "<archive>  <name>  <width> × <height>  offset <offset>  length <length>  room <room>\n"
std::string list_picture_line(std::string_view archive, std::string_view name, std::int32_t width,
                              std::int32_t height, std::int64_t offset, std::int64_t length,
                              std::int64_t room) {
  // C3 97 is the multiplication sign in UTF-8, written as escapes so that it doesn't depend on the
  // encoding of the source. A hex escape runs on for as long as hex digits follow; the space after
  // it ends it.
  return printable(archive) + "  " + printable(name) + "  " + number_text(width) + " \xC3\x97 " +
         number_text(height) + "  offset " + number_text(offset) + "  length " +
         number_text(length) + "  room " + number_text(room) + "\n";
}

// "<archive>  <label>: skipped (<reason>)\n"
std::string list_skipped_line(std::string_view archive, std::string_view label,
                              std::string_view reason) {
  // `label` and `reason` are passed on raw, since `skipped_line` puts both through `printable`;
  // only the archive's name is treated here.
  return printable(archive) + "  " + skipped_line(label, reason);
}

// "pak2bmp: out of memory\n"
extern const std::string_view OUT_OF_MEMORY_LINE = "pak2bmp: out of memory\n";

namespace {

// Takes raw text and applies `printable` itself, so callers don't need to.
std::string quoted(std::string_view text) { return "'" + printable(text) + "'"; }

// The common shape of the errors about one picture or file. Files come in as `quoted` text and
// pictures by their bare name, which tells the two apart in the output. Both parts go through
// `printable` here, so a quoted name passes through it twice.
std::string pack_error(std::string_view subject, std::string_view why) {
  return "pak2bmp: " + printable(subject) + ": " + printable(why) + "\n";
}

}  // namespace

// The picture's name and a newline around `pack_picture_facts`, which holds the wording and takes
// the remaining arguments in the same order.
std::string pack_picture_line(std::string_view picture, std::int64_t colours, std::int64_t before,
                              std::int64_t after, bool moved, std::int64_t grown_sectors,
                              std::int64_t reduced_from, double mean_error) {
  return printable(picture) + ": " +
         pack_picture_facts(colours, before, after, moved, grown_sectors, reduced_from,
                            mean_error) +
         "\n";
}

// Joins three parts: the colours, the record's size before and after, and where the record ended
// up. With 200 colours reduced from 1200, a mean error of 0.84, a record going from 900 to 850
// bytes and no move, it gives "1,200 colours reduced to 200 (mean error 0.8 of a 5-bit step),
// record 900 -> 850 bytes, in place".
std::string pack_picture_facts(std::int64_t colours, std::int64_t before, std::int64_t after,
                               bool moved, std::int64_t grown_sectors, std::int64_t reduced_from,
                               double mean_error) {
  std::string where = "in place";
  // A change in sectors outranks a move: a record that moved and also grew is reported as grown
  // only. The sign tells the direction, so -2 is negated and read as shrunk by 2.
  if (grown_sectors > 0) {
    where = "grown by " + counted(grown_sectors, "sector", "sectors");
  } else if (grown_sectors < 0) {
    where = "shrunk by " + counted(-grown_sectors, "sector", "sectors");
  } else if (moved) {
    where = "moved within its bundle";
  }
  std::string how_many = counted(colours, "colour", "colours");
  // 0 in `reduced_from` means that no colours were reduced, and `mean_error` is then not used.
  // Otherwise it is the count before the reduction and `colours` the one after.
  if (reduced_from > 0) {
    char error[32];
    std::snprintf(error, sizeof error, "%.1f", mean_error);
    how_many = grouped_number(reduced_from) + " colours reduced to " + grouped_number(colours) +
               " (mean error " + error + " of a 5-bit step)";
  }
  return how_many + ", record " + number_text(before) + " -> " + number_text(after) + " bytes, " +
         where;
}

// `sectors_longer` is signed: -3 is negated and called shorter. An archive of unchanged length
// takes the other branch and is reported as 0 longer.
std::string pack_archive_line(std::string_view archive, std::int64_t pictures,
                              std::int64_t sectors_longer) {
  const std::string change = sectors_longer < 0
                                 ? counted(-sectors_longer, "sector", "sectors") + " shorter"
                                 : counted(sectors_longer, "sector", "sectors") + " longer";
  return printable(archive) + ": rebuilt, " + counted(pictures, "picture", "pictures") +
         " re-encoded, " + change + "\n";
}

// Gives one line for each entry of `changes.grown`, in that order, then one for the data track if
// it grew. The result may hold several lines, or be empty when there is nothing to tell.
std::string pack_image_lines(const ImageChanges& changes) {
  std::string text;
  for (const GrownPlace& g : changes.grown) {
    // A file that grew where it stands has no new start, so its line gives the sectors it took;
    // otherwise the line gives the old and the new start sector.
    if (g.placement == FilePlacement::After) {
      text += printable(g.name) + " grew into " + counted(g.more, "free sector", "free sectors") +
              " after it\n";
    } else {
      text += printable(g.name) + " moved from sector " + grouped_number(g.from) + " to " +
              grouped_number(g.to) + "\n";
    }
  }
  const std::int64_t grown = changes.track_sectors_after - changes.track_sectors_before;
  // A track of the same or a smaller length adds no line. From 1000 to 1001 sectors the text reads
  // "grew by 1 sector, from 1,000 to 1,001".
  if (grown > 0) {
    text += "the data track grew by " + grouped_number(grown) + (grown == 1 ? " sector" : " sectors") + ", from " +
            grouped_number(changes.track_sectors_before) + " to " +
            grouped_number(changes.track_sectors_after) + "\n";
  }
  return text;
}

// The counts read the same in a dry run and a real one; only the ending differs, so that a dry run
// never claims to have written to `folder`.
std::string pack_done(std::int64_t pictures, std::int64_t archives, std::string_view folder,
                      bool dry_run) {
  const std::string counts = counted(pictures, "picture", "pictures") + " re-encoded, " +
                             counted(archives, "archive", "archives") + " rebuilt, ";
  if (dry_run) return counts + "nothing written (dry run: would go to " + printable(folder) + ")\n";
  return counts + "written to " + printable(folder) + "\n";
}

// Builds the sentence from whichever counts are above zero. Two pictures, one archive and three
// files give "2 pictures and 1 archive can't be packed, and 3 files are no picture's; nothing was
// written"; one file alone gives "1 file is no picture's; nothing was written". At least one count
// must be above zero, or the sentence has no subject.
std::string pack_not_packed(std::int64_t pictures, std::int64_t archives, std::int64_t files) {
  std::string what;
  if (pictures > 0) what = counted(pictures, "picture", "pictures");
  if (pictures > 0 && archives > 0) what += " and ";
  if (archives > 0) what += counted(archives, "archive", "archives");
  // From here on a text that isn't empty means that pictures or archives were named, which is what
  // decides on the verb and on the joining ", and ".
  if (!what.empty()) what += " can't be packed";
  if (!what.empty() && files > 0) what += ", and ";
  if (files > 0) what += counted(files, "file is", "files are") + " no picture's";
  return "pak2bmp: " + what + "; nothing was written\n";
}

// An empty `nearest` leaves the hint out. `ignored` picks the ending: a mere note, or what the
// user can do about the file.
std::string pack_unknown_file(std::string_view file, std::string_view nearest, bool ignored) {
  std::string text = "pak2bmp: " + quoted(file) + " is no picture's file";
  if (!nearest.empty()) text += " (the nearest name is " + printable(nearest) + ")";
  return text + (ignored ? "; ignored\n"
                         : "; rename it or move it away, or pack with --ignore-unknown\n");
}

std::string pack_edits_differ(std::string_view picture, std::string_view file,
                              std::string_view other) {
  return "pak2bmp: " + printable(picture) + " is edited differently in " + quoted(file) + " and " +
         quoted(other) + "; keep one of them\n";
}

std::string edit_folder_missing(std::string_view folder) {
  return "pak2bmp: " + quoted(folder) +
         " is no folder; each folder of edits after the first must be one\n";
}

std::string manifest_other_disc(std::string_view manifest, std::string_view name,
                                std::string_view first) {
  return "pak2bmp: " + quoted(manifest) + " lists a " + printable(name) + " archive that " +
         quoted(first) + " doesn't; every folder of edits must be extracted from the disc of the "
         "first\n";
}

std::string pack_output_not_a_folder(std::string_view path) {
  return "pak2bmp: " + quoted(path) + " is a file, not a folder\n";
}

std::string pack_output_is_disc(std::string_view folder) {
  return "pak2bmp: the output folder " + quoted(folder) +
         " is the disc folder itself; choose another with -o\n";
}

std::string pack_bad_manifest(std::string_view manifest, std::string_view reason) {
  return "pak2bmp: " + quoted(manifest) + " is not a manifest of extract: " + printable(reason) +
         "\n";
}

std::string pack_half_width(std::string_view folder) {
  return "pak2bmp: " + quoted(folder) +
         " was extracted in the half-width mode, whose pictures lost half their columns; "
         "extract it again without -x to pack it\n";
}

std::string pack_other_archive(std::string_view archive, std::string_view manifest) {
  return "pak2bmp: " + quoted(archive) + " is not the archive that " + quoted(manifest) +
         " was made from\n";
}

// `recorded` is the disc that the manifest names and `disc` the one given now; swapped, the
// message would send the user to the wrong disc.
std::string pack_other_disc(std::string_view disc, std::string_view recorded,
                            std::string_view pictures) {
  return "pak2bmp: " + quoted(disc) + " is not the disc these pictures were extracted from (" +
         quoted(recorded) +
         ", recorded in the manifest): pack from that one; your edits are all in " +
         quoted(pictures) + "\n";
}

std::string extract_over_edit(std::string_view file) {
  return "pak2bmp: " + quoted(file) +
         " was edited since it was extracted; move it away or use --force\n";
}

// `word` is expected to be the program's own, as it skips `printable`; the file's name does not.
std::string status_line(std::string_view word, std::string_view file) {
  std::string line(word);
  // Pads to 8 columns, but with one space at the least: "edited" gets two and "deleted" one, so
  // the files line up, while a word of 8 letters grows to 9. The template argument is needed
  // because the two sides of `max` differ in type.
  line.resize(std::max<std::size_t>(line.size() + 1, 8), ' ');
  return line + printable(file) + "\n";
}

// Carries its own "conflict " with one space, which is what `status_line` would give a word of
// that length.
std::string status_conflict_line(std::string_view picture, std::string_view file,
                                 std::string_view other) {
  return "conflict " + printable(picture) + ": " + quoted(file) + " and " + quoted(other) +
         " differ\n";
}

// The conflicts are named only when there are some; the other counts are shown even at 0, as in "2
// edited, 0 deleted, 1 unknown".
std::string status_summary(std::int64_t edited, std::int64_t deleted, std::int64_t unknown,
                           std::int64_t conflicts, std::int64_t files) {
  return number_text(edited) + " edited, " + number_text(deleted) + " deleted, " +
         number_text(unknown) + " unknown" +
         (conflicts > 0 ? ", " + number_text(conflicts) + " in conflict" : std::string()) + "; " +
         counted(files, "picture file extracted", "picture files extracted") + "\n";
}

// `files` counts those without a record, not all that the manifest lists.
std::string status_not_recorded(std::string_view manifest, std::int64_t files) {
  return "pak2bmp: " + quoted(manifest) + " records no size and CRC-32 of " + number_text(files) +
         " of its files (an earlier version of pak2bmp wrote it), so whether they were edited "
         "can't be told; extract again into a new folder to record them\n";
}

std::string pack_missing_archive(std::string_view disc, std::string_view name,
                                 std::string_view manifest) {
  return "pak2bmp: " + quoted(disc) + " holds no " + printable(name) + " archive, which " +
         quoted(manifest) + " lists\n";
}

std::string pack_not_opaque(std::string_view file, std::int64_t x, std::int64_t y) {
  return pack_error(quoted(file), "the pixel at " + number_text(x) + ", " + number_text(y) +
                                      " is not fully opaque (the pictures have no transparency)");
}

// The limit of 256 is part of the wording here, not taken from a constant as in the messages about
// sizes below, so a change of the limit has to be made in this text too.
std::string pack_too_many_colours(std::string_view file, std::int64_t colours) {
  return pack_error(quoted(file), number_text(colours) +
                                      " colours at the game's 5 bits a channel, more than a "
                                      "picture can hold; reduce it to at most 256 colours, or "
                                      "pack with --reduce-colours");
}

// The new size comes first, then the original one. The multiplication sign passes through
// `printable` inside `pack_error`, unlike in `list_picture_line`, which joins it afterwards.
std::string pack_size_changed(std::string_view file, std::int64_t width, std::int64_t height,
                              std::int64_t original_width, std::int64_t original_height) {
  return pack_error(quoted(file), number_text(width) + " \xC3\x97 " + number_text(height) +
                                      " pixels, but the original is " +
                                      number_text(original_width) + " \xC3\x97 " +
                                      number_text(original_height) +
                                      " (the game shows it at that size; --allow-resize takes "
                                      "it anyway)");
}

// The two limits differ in kind: the pixels must stay below `MASK_SIZE`, while a side may be
// exactly `MAX_SIDE`. The check that leads here has to draw the line in the same way.
std::string pack_too_many_pixels(std::string_view file, std::int64_t width, std::int64_t height) {
  return pack_error(quoted(file), number_text(width) + " \xC3\x97 " + number_text(height) +
                                      " pixels; a picture has fewer than " +
                                      limit_text(static_cast<std::int64_t>(MASK_SIZE)) +
                                      " pixels and at most " + limit_text(MAX_SIDE) + " a side");
}

// The limit is quoted from the constant, so the text follows when its value changes; the same
// holds for the three messages after this one.
std::string pack_record_too_long(std::string_view picture, std::int64_t bytes) {
  return pack_error(picture, "its record of " + number_text(bytes) +
                                 " bytes is longer than a sector range can be (" +
                                 limit_text(static_cast<std::int64_t>(CHUNK_SIZE)) + " bytes)");
}

// Quotes the same `CHUNK_SIZE` as `pack_record_too_long`, but measures the whole bundle and not
// the one record.
std::string pack_bundle_too_long(std::string_view picture, std::int64_t bytes) {
  return pack_error(picture, "its bundle would be " + number_text(bytes) +
                                 " bytes long, more than a bundle can be (" +
                                 limit_text(static_cast<std::int64_t>(CHUNK_SIZE)) + " bytes)");
}

// For a record inside a bundle, which is held to `ITEM_SIZE` instead of `CHUNK_SIZE`.
std::string pack_item_too_long(std::string_view picture, std::int64_t bytes) {
  return pack_error(picture, "its record of " + number_text(bytes) +
                                 " bytes is longer than a bundle item can be (" +
                                 limit_text(static_cast<std::int64_t>(ITEM_SIZE)) + " bytes)");
}

// Counted in sectors, unlike the three limits above, which are in bytes.
std::string pack_archive_too_long(std::string_view picture, std::int64_t sectors) {
  return pack_error(picture, "the archive would need " + number_text(sectors) +
                                 " sectors, more than an archive can have (" +
                                 limit_text(MAX_SECTOR) + ")");
}

std::string pack_bundle_damaged(std::string_view picture) {
  return pack_error(picture, "its bundle is damaged, so it can't be laid out again");
}

std::string pack_shared_bytes(std::string_view picture) {
  return pack_error(picture,
                    "its record shares its sectors with another one, so it can't be "
                    "rebuilt");
}

std::string pack_not_reencoded(std::string_view picture) {
  return pack_error(picture, "the new record does not decode back to the picture");
}

// Promises that nothing was written, so it fits only a check made before the output is put in
// place.
std::string pack_not_verified(std::string_view picture) {
  return pack_error(picture,
                    "the rebuilt archive does not give this picture as it should; nothing was "
                    "written");
}

std::string pack_not_read(std::string_view picture) {
  return pack_error(picture, "its bytes could not be read from the archive");
}

// `what` and `why` are joined without `printable` and so must be the program's own words; `value`
// comes from the manifest and is quoted. `why` follows "which", so it has to start with a verb.
std::string pack_path_not_inside(std::string_view manifest, std::string_view what,
                                 std::string_view value, std::string_view why,
                                 std::string_view pictures) {
  return "pak2bmp: " + quoted(manifest) + " names the " + std::string(what) + " " + quoted(value) +
         ", which " + std::string(why) + "; only what lies inside " + quoted(pictures) +
         " is read\n";
}

// These start with a verb, to follow "which" in `pack_path_not_inside`. A const at namespace scope
// is private to its source file unless it is declared `extern`, which is what lets other files use
// them.
extern const std::string_view REASON_PATH_EMPTY = "is empty";
extern const std::string_view REASON_PATH_ABSOLUTE = "is an absolute path";
extern const std::string_view REASON_PATH_DRIVE = "names a drive";
extern const std::string_view REASON_PATH_GOES_UP = "goes up out of its folder with '..'";
extern const std::string_view REASON_PATH_WINDOWS =
    "holds '\\' or ':', which Windows takes for part of a path";
extern const std::string_view REASON_PATH_DEVICE = "names a device on Windows";

std::string pack_link_outside(std::string_view path, std::string_view target,
                              std::string_view pictures) {
  return "pak2bmp: " + quoted(path) + " leads through a link to " + quoted(target) + ", outside " +
         quoted(pictures) + "; only what lies inside it is read\n";
}

// The text says that nothing was read, so the size has to be compared before the reading starts.
// `limit` itself is still allowed, and `what` is joined as it stands.
std::string pack_file_too_large(std::string_view path, std::int64_t size, std::string_view what,
                                std::int64_t limit) {
  return "pak2bmp: " + quoted(path) + " is " + number_text(size) + " bytes, more than " +
         std::string(what) + " can be (" + number_text(limit) + " bytes); nothing of it was read\n";
}

// Whole clauses with a subject of their own, to stand after a colon as in `cannot_read`, unlike
// the `REASON_PATH` texts, which need a "which" before them.
extern const std::string_view REASON_IS_FOLDER = "it is a folder";
extern const std::string_view REASON_LINK_TO_NOTHING = "it is a link to nothing";
extern const std::string_view REASON_NOT_REGULAR = "it is not a regular file (a FIFO or a device)";

// The word "there" points back at a place, so the line that takes one of these has to name it.
extern const std::string_view REASON_IMAGE_READ_FAILED = "the disc image could not be read there";
extern const std::string_view REASON_FILE_READ_FAILED = "the file could not be read there";

std::string pack_cannot_write_image(std::string_view image, std::string_view reason) {
  return "pak2bmp: cannot write the new image '" + printable(image) + "': " + printable(reason) +
         "\n";
}

std::string pack_patch_line(std::string_view patch, std::int64_t patch_bytes,
                            std::string_view source, std::int64_t source_size,
                            std::uint32_t source_crc32, std::string_view image) {
  // Eight hex digits and the terminating zero, which is just what 32 bits need. `%08x` keeps
  // leading zeros: 0x1a2b is shown as "00001a2b".
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(source_crc32));
  return "patch '" + printable(patch) + "' (" + limit_text(patch_bytes) + " bytes) turns '" +
         printable(source) + "' (" + limit_text(source_size) + " bytes, CRC-32 " + crc +
         ") into '" + printable(image) + "'\n";
}

std::string pack_patch_is_taken(std::string_view patch, std::string_view other) {
  return "pak2bmp: the patch '" + printable(patch) + "' would take the place of '" +
         printable(other) + "'; choose another name with --patch\n";
}

// `why` is set in the brackets without `printable`, so it must be text of the program's own.
std::string pack_cannot_write_patch(std::string_view patch, std::string_view why) {
  return "pak2bmp: the patch '" + printable(patch) + "' can't be written (" + std::string(why) +
         ")\n";
}

std::string pack_image_is_disc(std::string_view image) {
  return "pak2bmp: the new image '" + printable(image) +
         "' is the disc image itself; choose another with --image\n";
}

// Goes through `usage_error`, as the options don't fit together, and so ends with the hint to run
// 'pak2bmp help pack'. `disc` passes through `printable` twice, here and as part of `what`.
std::string pack_image_needs_image(std::string_view disc) {
  return usage_error("pack", "--image NEW_IMAGE needs a disc image as DISC; '" + printable(disc) +
                                 "' is not one (write a new disc folder with -o)");
}

// A fragment for the place of a single target in a longer sentence; it has no quotes, prefix or
// newline.
std::string pack_both_targets(std::string_view folder, std::string_view image) {
  return printable(folder) + " and " + printable(image);
}
