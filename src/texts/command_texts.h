// Every fixed text of the commands extract, list and pack, in English (UTF-8; all ASCII but
// the "×" of a picture's size); their help texts are made from app/options.h, the words of the
// HTML pages are in texts/page_texts.h. The texts are in command_texts.cpp, each with a comment
// that shows it; the functions here put a message's subjects between its fixed parts, each
// subject and reason with its control characters escaped (texts/printable.h): a name from a
// disc, an image or a manifest never reaches the terminal as a control code.
#pragma once

#include "disc/image_writer.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/output_file.h"

// "pak2bmp <version>\n"
[[nodiscard]] std::string version_line(std::string_view version);

// A usage error of `command` ("pack"): "pak2bmp: <what>\n" and the hint to its own help,
// "Run 'pak2bmp help pack' to see how to use it.\n"; with no command (an empty one), the hint
// to the overview, "Run 'pak2bmp help' to see how to use it.\n"
[[nodiscard]] std::string usage_error(std::string_view command, std::string_view what);
// "'<name>' is not an archive (BGCG, EVENTCG, CHARCG, PORT, TELOPCG, SSCG)", for --only
[[nodiscard]] std::string not_a_category(std::string_view name);
// "unknown help topic '<topic>'"
[[nodiscard]] std::string unknown_help_topic(std::string_view topic);

// "pak2bmp: cannot read '<path>': <reason>\n"
[[nodiscard]] std::string cannot_read(std::string_view path, std::string_view reason);
// "pak2bmp: '<path>' is not a disc image this tool can read: <reason>\n"
[[nodiscard]] std::string not_a_disc_image(std::string_view path, std::string_view reason);
// "pak2bmp: cannot write '<path>': <reason>\n"
[[nodiscard]] std::string cannot_write(std::string_view path, std::string_view reason);
// "pak2bmp: cannot make the folder '<path>': <reason>\n"
[[nodiscard]] std::string cannot_make_folder(std::string_view path, std::string_view reason);

// Reasons of the messages above that are the tool's own rather than the system's.
extern const std::string_view REASON_NO_ARCHIVE_IN_FOLDER;  // "holds none of the six archives"
// "not one of the archives (BGCG, EVENTCG, CHARCG, PORT, TELOPCG, SSCG)"
extern const std::string_view REASON_NOT_AN_ARCHIVE;
extern const std::string_view REASON_NO_INDEX_BESIDE;  // "no 1ST.BIN beside it"
extern const std::string_view REASON_INDEX_TOO_SHORT;  // "too short for the archive's table"
extern const std::string_view REASON_OUT_OF_MEMORY;    // "out of memory"
// "a folder or a read-only file stands under that name"
extern const std::string_view REASON_NOT_REPLACEABLE;
// The reason a file could not take its name: REASON_NOT_REPLACEABLE, or the system's words.
[[nodiscard]] std::string commit_failure_reason(CommitResult result,
                                                const std::string& system_reason);

// "<name>: skipped (<reason>)\n": a picture ("BGCG/BGCG0A1") or a unit ("CHARCG bundle 3").
[[nodiscard]] std::string skipped_line(std::string_view name, std::string_view reason);

// The end of an extract, on standard output:
// "<written> pictures written to <folder> (<skipped> skipped, <empty> empty)\n"
[[nodiscard]] std::string extract_done(std::int64_t written, std::string_view folder,
                                       std::int64_t skipped, std::int64_t empty);
// The summary of one archive, on standard error when it is not a terminal:
// "<archive>: <written> written, <skipped> skipped, <empty> empty of <total> in <s> s\n"
[[nodiscard]] std::string archive_summary(std::string_view archive, std::int64_t written,
                                          std::int64_t skipped, std::int64_t empty,
                                          std::int64_t total, double seconds);
// The progress line of one archive, updated in place on a terminal:
// "\r<archive> <done>/<total> [#####.....] <s> s" (padded to a fixed width)
[[nodiscard]] std::string progress_line(std::string_view archive, std::int64_t done,
                                        std::int64_t total, double seconds);

// One line of `list` for a picture:
// "<archive>  <name>  <width> × <height>  offset <offset>  length <length>  room <room>\n"
[[nodiscard]] std::string list_picture_line(std::string_view archive, std::string_view name,
                                            std::int32_t width, std::int32_t height,
                                            std::int64_t offset, std::int64_t length,
                                            std::int64_t room);
// ... and for a unit that gave no picture: "<archive>  <label>: skipped (<reason>)\n"
[[nodiscard]] std::string list_skipped_line(std::string_view archive, std::string_view label,
                                            std::string_view reason);

// "pak2bmp: out of memory\n": the run's buffers could not be had
extern const std::string_view OUT_OF_MEMORY_LINE;

// pack: the report on standard output and the errors on standard error.

// "<picture>: <facts>\n", the facts as pack_picture_facts gives them
[[nodiscard]] std::string pack_picture_line(std::string_view picture, std::int64_t colours,
                                            std::int64_t before, std::int64_t after, bool moved,
                                            std::int64_t grown_sectors,
                                            std::int64_t reduced_from = 0, double mean_error = 0);
// What the report line and the report page say of a re-encoded picture: "<colours> colours,
// record <before> -> <after> bytes, <where>", where <where> is "in place", "moved within its
// bundle", "grown by <n> sectors" or "shrunk by <n> sectors" (grown_sectors below 0); for a
// picture whose colours were reduced (`reduced_from` above 0), "<reduced_from> colours reduced
// to <colours> (mean error <e> of a 5-bit step), record …", the counts grouped by thousands
// ("1,466") and the error to one decimal.
[[nodiscard]] std::string pack_picture_facts(std::int64_t colours, std::int64_t before,
                                             std::int64_t after, bool moved,
                                             std::int64_t grown_sectors,
                                             std::int64_t reduced_from = 0,
                                             double mean_error = 0);
// "<archive>: rebuilt, <n> pictures re-encoded, <s> sectors longer\n" ("1 picture"), or
// "..., <s> sectors shorter\n" when sectors_longer is below 0
[[nodiscard]] std::string pack_archive_line(std::string_view archive, std::int64_t pictures,
                                            std::int64_t sectors_longer);
// What a new disc image changes beyond bytes in place: "<file> moved from sector <a> to <b>\n",
// "<file> grew into <n> free sectors after it\n", and "the data track grew by <n> sectors, from
// <a> to <b>\n" (numbers grouped by thousands).
[[nodiscard]] std::string pack_image_lines(const ImageChanges& changes);

// "<n> pictures re-encoded, <m> archives rebuilt, written to <folder>\n" ("1 picture",
// "1 archive"); with --dry-run "..., nothing written (dry run: would go to <folder>)\n"
[[nodiscard]] std::string pack_done(std::int64_t pictures, std::int64_t archives,
                                    std::string_view folder, bool dry_run);

// After every picture and archive that can't be packed and every file that is no picture's was
// told, how many there were: "pak2bmp: <n> pictures can't be packed; nothing was written\n",
// "<n> pictures and <m> archives can't be packed", "<m> archives can't be packed", and after
// them, or alone, "<k> files are no picture's" ("1 picture", "1 archive", "1 file is"), as in
// "pak2bmp: 2 pictures can't be packed, and 1 file is no picture's; nothing was written\n"
[[nodiscard]] std::string pack_not_packed(std::int64_t pictures, std::int64_t archives,
                                          std::int64_t files);

// A .png or .bmp file in an archive's folder that no picture has:
// "pak2bmp: '<file>' is no picture's file (the nearest name is <picture>); rename it or move it
// away, or pack with --ignore-unknown\n"; with `ignored`, "...; ignored\n". Without a nearest
// picture (an empty one) there are no parentheses.
[[nodiscard]] std::string pack_unknown_file(std::string_view file, std::string_view nearest,
                                            bool ignored);
// "pak2bmp: <picture> is edited differently in '<file>' and '<other>'; keep one of them\n"
[[nodiscard]] std::string pack_edits_differ(std::string_view picture, std::string_view file,
                                            std::string_view other);
// "pak2bmp: '<folder>' is no folder; each folder of edits after the first must be one\n"
[[nodiscard]] std::string edit_folder_missing(std::string_view folder);
// "pak2bmp: '<manifest>' lists a <NAME> archive that '<first>' doesn't; every folder of edits
// must be extracted from the disc of the first\n"
[[nodiscard]] std::string manifest_other_disc(std::string_view manifest, std::string_view name,
                                              std::string_view first);
// "pak2bmp: the output folder '<folder>' is the disc folder itself; choose another with -o\n"
[[nodiscard]] std::string pack_output_is_disc(std::string_view folder);
// "pak2bmp: '<path>' is a file, not a folder\n"
[[nodiscard]] std::string pack_output_not_a_folder(std::string_view path);
// "pak2bmp: '<manifest>' is not a manifest of extract: <reason>\n"
[[nodiscard]] std::string pack_bad_manifest(std::string_view manifest, std::string_view reason);
// "pak2bmp: '<folder>' was extracted in the half-width mode, whose pictures lost half their
// columns; extract it again without -x to pack it\n"
[[nodiscard]] std::string pack_half_width(std::string_view folder);
// "pak2bmp: '<archive>' is not the archive that '<manifest>' was made from\n"
[[nodiscard]] std::string pack_other_archive(std::string_view archive, std::string_view manifest);
// "pak2bmp: '<disc>' holds no <NAME> archive, which '<manifest>' lists\n"
[[nodiscard]] std::string pack_missing_archive(std::string_view disc, std::string_view name,
                                               std::string_view manifest);

// "pak2bmp: '<disc>' is not the disc these pictures were extracted from ('<recorded>', recorded
// in the manifest): pack from that one; your edits are all in '<pictures>'\n"
[[nodiscard]] std::string pack_other_disc(std::string_view disc, std::string_view recorded,
                                          std::string_view pictures);

// extract, before it writes anything:
// "pak2bmp: '<file>' was edited since it was extracted; move it away or use --force\n"
[[nodiscard]] std::string extract_over_edit(std::string_view file);

// status: one line for each file, "edited  <file>\n", "deleted <file>\n", "unknown <file>\n"
// (the word padded to 8 columns), ...
[[nodiscard]] std::string status_line(std::string_view word, std::string_view file);
// ... and the count: "<e> edited, <d> deleted, <u> unknown; <n> picture files extracted\n"
// ("1 picture file extracted"), with ", <c> in conflict" after the unknown when there are any
[[nodiscard]] std::string status_summary(std::int64_t edited, std::int64_t deleted,
                                         std::int64_t unknown, std::int64_t conflicts,
                                         std::int64_t files);
// "pak2bmp: '<manifest>' records no size and CRC-32 of <n> of its files (an earlier version of
// pak2bmp wrote it), so whether they were edited can't be told; extract again into a new folder
// to record them\n"
[[nodiscard]] std::string status_not_recorded(std::string_view manifest, std::int64_t files);
// "conflict <picture>: '<file>' and '<other>' differ\n", for two edited files of one picture
[[nodiscard]] std::string status_conflict_line(std::string_view picture, std::string_view file,
                                               std::string_view other);
inline constexpr std::string_view STATUS_EDITED = "edited";
inline constexpr std::string_view STATUS_DELETED = "deleted";
inline constexpr std::string_view STATUS_UNKNOWN = "unknown";

// Why a picture can't be put back, each "pak2bmp: <subject>: <why>\n", the subject a file
// ('<file>', quoted) or a picture (BGCG/BGCG000):
// "'<file>': the pixel at <x>, <y> is not fully opaque (the pictures have no transparency)"
[[nodiscard]] std::string pack_not_opaque(std::string_view file, std::int64_t x, std::int64_t y);
// "'<file>': <n> colours at the game's 5 bits a channel, more than a picture can hold; reduce it
// to at most 256 colours, or pack with --reduce-colours"
[[nodiscard]] std::string pack_too_many_colours(std::string_view file, std::int64_t colours);
// "'<file>': <w> × <h> pixels, but the original is <W> × <H> (the game shows it at that size;
// --allow-resize takes it anyway)"
[[nodiscard]] std::string pack_size_changed(std::string_view file, std::int64_t width,
                                            std::int64_t height, std::int64_t original_width,
                                            std::int64_t original_height);
// "'<file>': <w> × <h> pixels; a picture has fewer than 155,648 pixels and at most 65,535 a side"
[[nodiscard]] std::string pack_too_many_pixels(std::string_view file, std::int64_t width,
                                               std::int64_t height);
// "<picture>: its record of <n> bytes is longer than a sector range can be (491,520 bytes)"
[[nodiscard]] std::string pack_record_too_long(std::string_view picture, std::int64_t bytes);
// "<picture>: its bundle would be <n> bytes long, more than a bundle can be (491,520 bytes)"
[[nodiscard]] std::string pack_bundle_too_long(std::string_view picture, std::int64_t bytes);
// "<picture>: its record of <n> bytes is longer than a bundle item can be (114,688 bytes)"
[[nodiscard]] std::string pack_item_too_long(std::string_view picture, std::int64_t bytes);
// "<picture>: the archive would need <n> sectors, more than an archive can have (65,535)"
[[nodiscard]] std::string pack_archive_too_long(std::string_view picture, std::int64_t sectors);
// "<picture>: its bundle is damaged, so it can't be laid out again"
[[nodiscard]] std::string pack_bundle_damaged(std::string_view picture);
// "<picture>: its record shares its sectors with another one, so it can't be rebuilt"
[[nodiscard]] std::string pack_shared_bytes(std::string_view picture);
// "<picture>: the new record does not decode back to the picture"
[[nodiscard]] std::string pack_not_reencoded(std::string_view picture);
// "<picture>: the rebuilt archive does not give this picture as it should; nothing was written"
[[nodiscard]] std::string pack_not_verified(std::string_view picture);
// "<picture>: its bytes could not be read from the archive"
[[nodiscard]] std::string pack_not_read(std::string_view picture);

// What pack refuses to read.
// "pak2bmp: '<manifest>' names the <what> '<value>', which <why>; only what lies inside
// '<pictures>' is read\n", <what> "file" or "folder", <why> one of the REASON_PATH_* below
[[nodiscard]] std::string pack_path_not_inside(std::string_view manifest, std::string_view what,
                                               std::string_view value, std::string_view why,
                                               std::string_view pictures);
extern const std::string_view REASON_PATH_EMPTY;     // "is empty"
extern const std::string_view REASON_PATH_ABSOLUTE;  // "is an absolute path"
extern const std::string_view REASON_PATH_DRIVE;     // "names a drive"
extern const std::string_view REASON_PATH_GOES_UP;   // "goes up out of its folder with '..'"
extern const std::string_view REASON_PATH_WINDOWS;   // "holds '\\' or ':', which Windows takes ..."
extern const std::string_view REASON_PATH_DEVICE;    // "names a device on Windows"
// "pak2bmp: '<path>' leads through a link to '<target>', outside '<pictures>'; only what lies
// inside it is read\n"
[[nodiscard]] std::string pack_link_outside(std::string_view path, std::string_view target,
                                            std::string_view pictures);
// "pak2bmp: '<path>' is <size> bytes, more than <what> can be (<limit> bytes); nothing of it was
// read\n", <what> "a picture file" or "a 1ST.BIN"
[[nodiscard]] std::string pack_file_too_large(std::string_view path, std::int64_t size,
                                              std::string_view what, std::int64_t limit);
// Reasons of cannot_read for a picture that is no regular file.
extern const std::string_view REASON_IS_FOLDER;        // "it is a folder"
extern const std::string_view REASON_LINK_TO_NOTHING;  // "it is a link to nothing"
extern const std::string_view
    REASON_NOT_REGULAR;  // "it is not a regular file (a FIFO or a device)"

// pack with a disc image as DISC, and --image.
// "the disc image could not be read there"
extern const std::string_view REASON_IMAGE_READ_FAILED;
// "the file could not be read there"
extern const std::string_view REASON_FILE_READ_FAILED;
// "pak2bmp: cannot write the new image '<image>': <reason>\n"
[[nodiscard]] std::string pack_cannot_write_image(std::string_view image, std::string_view reason);
// "pak2bmp: the new image '<image>' is the disc image itself; choose another with --image\n"
[[nodiscard]] std::string pack_image_is_disc(std::string_view image);
// "patch '<patch>' (<bytes> bytes) turns '<source>' (<size> bytes, CRC-32 <8 hex digits>) into
// '<image>'\n"
[[nodiscard]] std::string pack_patch_line(std::string_view patch, std::int64_t patch_bytes,
                                          std::string_view source, std::int64_t source_size,
                                          std::uint32_t source_crc32, std::string_view image);
// "pak2bmp: the patch '<patch>' would take the place of '<other>'; choose another name with
// --patch\n"
[[nodiscard]] std::string pack_patch_is_taken(std::string_view patch, std::string_view other);
// "pak2bmp: the patch '<patch>' can't be written (<why>)\n"
[[nodiscard]] std::string pack_cannot_write_patch(std::string_view patch, std::string_view why);
// "pak2bmp: --image NEW_IMAGE needs a disc image as DISC; '<disc>' is not one (write a new disc
// folder with -o)\nRun 'pak2bmp help pack' to see how to use it.\n", as usage_error puts it
[[nodiscard]] std::string pack_image_needs_image(std::string_view disc);
// "<folder> and <image>": where the report says a run with both -o and --image wrote
[[nodiscard]] std::string pack_both_targets(std::string_view folder, std::string_view image);
