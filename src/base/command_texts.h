// Every fixed text of the commands extract, list and help, in English (UTF-8; all ASCII but
// the "×" of a picture's size). The texts are in command_texts.cpp, each with a comment that
// shows it; the functions here put a message's subjects between its fixed parts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The help texts: the overview (`pak2bmp help`, `--help`) and one per command.
extern const std::string_view HELP_OVERVIEW;
extern const std::string_view HELP_EXTRACT;
extern const std::string_view HELP_LIST;

// "pak2bmp <version>\n"
[[nodiscard]] std::string version_line(std::string_view version);

// A usage error: "pak2bmp: <what>\n" and the hint "Run 'pak2bmp help' to see how to use it.\n"
[[nodiscard]] std::string usage_error(std::string_view what);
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
// "<archive>  <name>  <width> × <height>  offset <offset>  length <length>\n"
[[nodiscard]] std::string list_picture_line(std::string_view archive, std::string_view name,
                                            std::int32_t width, std::int32_t height,
                                            std::int64_t offset, std::int64_t length);
// ... and for a unit that gave no picture: "<archive>  <label>: skipped (<reason>)\n"
[[nodiscard]] std::string list_skipped_line(std::string_view archive, std::string_view label,
                                            std::string_view reason);

// The gallery (index.html).
extern const std::string_view GALLERY_TITLE;         // "Pictures extracted by pak2bmp"
extern const std::string_view GALLERY_EMPTY_REASON;  // "empty: the picture has no rows"
extern const std::string_view GALLERY_SKIPPED;       // "skipped"
extern const std::string_view GALLERY_UNIT;          // "unit"
extern const std::string_view GALLERY_ITEM;          // "item"

// "pak2bmp: out of memory\n": the run's buffers could not be had
extern const std::string_view OUT_OF_MEMORY_LINE;

// "pak2bmp: pack is not built yet\n"
extern const std::string_view PACK_NOT_BUILT;
