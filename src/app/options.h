// Every option of every command, written once. The command line is defined from these tables
// (app/cli.cpp) and so are the help texts (app/help.cpp); tests/app checks README.md against
// them. Plain data and nothing else, so that a small generator (a man page, a completion
// script) can read them too.
#pragma once

#include <array>
#include <span>
#include <string_view>

// What an option sets; app/cli.cpp binds each to its value.
enum class OptionId {
  Help,         // the command's help text instead of the run
  Version,      // the version line instead of the run
  Output,       // the folder to write
  Image,        // the disc image to write
  Patch,        // the patch from the disc image to the new one
  Format,       // the pictures' format, one of the names in `value`
  HalfWidth,    // the half-width true-colour mode
  Only,         // a list of archives
  Jobs,         // the number of worker threads, 1 to 1024
  Quiet,        // no progress
  NoGallery,    // no index.html
  Json,         // the listing as JSON
  DryRun,       // check, write nothing
  AllowResize,  // take pictures of another size
  Force,        // overwrite edited pictures
  IgnoreUnknown,  // pack although a folder of edits holds picture files that are no picture's
  ReduceColours,  // bring pictures of more than 256 colours down to 256
  Dither,         // with ReduceColours: spread the error
  Flatten,        // lay pixels that are not opaque over the original
  Relocate,       // let a grown file move in the disc image
  Report,         // the report page to write
};

struct OptionSpec {
  OptionId id;
  std::string_view names;  // as CLI11 takes them: "-o,--output"
  std::string_view value;  // the value's name in the help ("DIR", "png|bmp"); empty for a flag
  std::string_view help;   // one line; the help text wraps it to HELP_WIDTH
};

// One command beside the classic form.
struct CommandSpec {
  std::string_view name;                     // the command word
  std::span<const std::string_view> usages;  // its forms, each after "pak2bmp "; all of them
                                             // in the overview
  std::string_view summary;                  // what it does, in the overview after its forms
  std::string_view about;                    // the paragraphs of its help text, as printed:
                                             // lines of at most HELP_WIDTH
  std::span<const OptionSpec> options;       // in the order of its help text
  std::string_view operands;                 // the names of its operands, for CLI11's messages
};

// The help texts' lines are at most this wide; the options' help is wrapped to it.
inline constexpr std::size_t HELP_WIDTH = 92;

// Every command takes this; no help text lists it.
inline constexpr OptionSpec HELP_OPTION{OptionId::Help, "-h,--help", "",
                                        "this text, the command's options"};
// The options before any command.
inline constexpr std::array<OptionSpec, 2> TOP_OPTIONS{{
    HELP_OPTION,
    {OptionId::Version, "--version", "", "the version"},
}};

inline constexpr OptionSpec ONLY_OPTION{
    OptionId::Only, "--only", "LIST",
    "only these archives, comma-separated, any letter case (bgcg,sscg)"};
inline constexpr OptionSpec JOBS_OPTION{OptionId::Jobs, "-j,--jobs", "N",
                                        "worker threads (default: one per hardware thread)"};

inline constexpr std::array<OptionSpec, 8> EXTRACT_OPTIONS{{
    {OptionId::Output, "-o,--output", "DIR",
     "the output folder, made if missing (default: the current folder)"},
    {OptionId::Format, "--format", "png|bmp", "the pictures' format (default: png)"},
    {OptionId::HalfWidth, "-x,--half-width", "",
     "pictures 512 or 640 wide as true-colour pictures of half the width"},
    ONLY_OPTION,
    JOBS_OPTION,
    {OptionId::Quiet, "-q,--quiet", "", "no progress and no summary lines"},
    {OptionId::NoGallery, "--no-gallery", "", "no index.html"},
    {OptionId::Force, "--force", "",
     "overwrite the pictures of an earlier extract into DIR that were edited since"},
}};

inline constexpr std::array<OptionSpec, 2> LIST_OPTIONS{{
    {OptionId::Json, "--json", "", "the manifest that extract would write, without its files"},
    ONLY_OPTION,
}};

inline constexpr std::array<OptionSpec, 12> PACK_OPTIONS{{
    {OptionId::Output, "-o,--output", "NEW_DISC",
     "the new disc folder, made if missing; not DISC itself"},
    {OptionId::Image, "--image", "NEW_IMAGE",
     "with a disc image as DISC: a copy of it with the rebuilt files in place (and a new .cue "
     "beside it for a cue sheet); a grown file takes the free sectors after it; an .iso name "
     "from a raw image gives its 2,048-byte form"},
    {OptionId::Relocate, "--relocate", "",
     "with --image: a grown file with no free room after it moves to free sectors or to the "
     "end of the data track (a game that finds files by sector number won't find it)"},
    {OptionId::Patch, "--patch", "FILE",
     "with --image: also a patch (VCDIFF, as xdelta3 applies it) that turns DISC's data file "
     "into NEW_IMAGE's"},
    {OptionId::DryRun, "--dry-run", "", "check and report everything, write nothing"},
    {OptionId::Report, "--report", "PAGE",
     "also an HTML page (.html or .htm) of each re-encoded picture, the original beside what the "
     "game will show, one file to hand on; with --dry-run the only file written"},
    {OptionId::AllowResize, "--allow-resize", "",
     "take pictures of another width or height than the original's"},
    {OptionId::IgnoreUnknown, "--ignore-unknown", "",
     "pack although a folder of edits holds .png or .bmp files that are no picture's (each is "
     "still named)"},
    {OptionId::ReduceColours, "--reduce-colours,--reduce-colors", "",
     "bring a picture of more than 256 colours down to 256; the pixels the edit left as they "
     "were keep their colours exactly"},
    {OptionId::Dither, "--dither", "",
     "with --reduce-colours: spread each new pixel's colour error over the new pixels beside it"},
    {OptionId::Flatten, "--flatten", "",
     "lay pixels that are not fully opaque over the original picture (fully clear ones show the "
     "original)"},
    JOBS_OPTION,
}};

inline constexpr std::array<OptionSpec, 1> STATUS_OPTIONS{{
    {OptionId::Json, "--json", "", "the lists and the count as JSON"},
}};

inline constexpr std::array<std::string_view, 1> EXTRACT_USAGES{"extract [OPTIONS] SOURCE..."};
inline constexpr std::array<std::string_view, 1> LIST_USAGES{
    "list [--json] [--only LIST] SOURCE..."};
inline constexpr std::array<std::string_view, 2> PACK_USAGES{
    "pack [OPTIONS] DISC PICTURES... -o NEW_DISC",
    "pack [OPTIONS] DISC_IMAGE PICTURES... --image NEW_IMAGE [-o NEW_DISC]"};

inline constexpr std::array<std::string_view, 1> STATUS_USAGES{"status [--json] PICTURES..."};

inline constexpr std::array<CommandSpec, 4> COMMANDS{{
    {"extract", EXTRACT_USAGES, "every picture of the sources into a folder",
     "Writes every picture of the sources to DIR/<ARCHIVE>/, with DIR/manifest.json (what came\n"
     "from where) and DIR/index.html (a gallery).\n",
     EXTRACT_OPTIONS, "SOURCE"},
    {"list", LIST_USAGES, "what the sources hold, without converting",
     "Prints every picture of the sources in the order of the archives (archive, name, width "
     "\xC3\x97\n"
     "height, the record's offset and length in the archive, and its room: the bytes it may grow\n"
     "and still be packed in place) and every unit that holds none, from the records' headers\n"
     "alone: nothing is decoded or written.\n",
     LIST_OPTIONS, "SOURCE"},
    {"pack", PACK_USAGES,
     "edited pictures back into the archives, as new files or in a copy of the disc image",
     "Puts the pictures of PICTURES, a folder that extract wrote from DISC and in which some\n"
     "pictures were edited, back into the archives: NEW_DISC receives 1ST.BIN and every archive "
     "of\n"
     "DISC, rebuilt where a picture changed and copied where none did. A missing picture file\n"
     "counts as unchanged. DISC may be a disc folder or a disc image (a cue sheet, an ISO or a "
     "raw\n"
     "image).\n"
     "\n"
     "More folders of edits may follow PICTURES, one for each member of a team, each holding the\n"
     "pictures that member edited (a folder's own manifest, if it has one, must be of the same\n"
     "disc). A picture's file is found by its name in any letter case, as .png or as .bmp; two\n"
     "files of one picture that show different edits, in one folder or in two, are refused,\n"
     "naming both. A .png or .bmp file that is no picture's is refused with the nearest picture's\n"
     "name, unless --ignore-unknown.\n"
     "\n"
     "Colours are counted as the game keeps them, at 5 bits a channel: an 8-bit value v becomes\n"
     "(v + 4) / 8, at most 31, so every colour that extract wrote comes back as it was, and\n"
     "colours that come to the same 5-bit values are one colour. A picture may have at most 256\n"
     "colours counted so (an image editor, counting 8-bit colours, may report more), and no pixel\n"
     "that is not fully opaque.\n"
     "\n"
     "With --reduce-colours a picture of more colours is brought down to 256 (median cut, then\n"
     "k-means, at 5 bits a channel): the pixels the edit left as they were keep their palette\n"
     "entries exactly, and the others take the nearest of the rest (--dither spreads the error\n"
     "over them). With --flatten a pixel that is not fully opaque is laid over the original\n"
     "picture's pixel at its place, so a layer holding only new text can be packed as it is.\n"
     "\n"
     "A picture whose new record no longer fits the sectors its old one had (in CHARCG, PORT and\n"
     "TELOPCG: its bundle's) makes pack lay its archive out again: every edited record takes\n"
     "exactly the sectors it needs, so the room a shrunk one gives back pays for a grown one,\n"
     "and 1ST.BIN, or SSCG's own directory, gets the new places. With --image a rebuilt file\n"
     "that outgrew its sectors in the image takes the free sectors after it; where there are\n"
     "none, pack names it with where --relocate would move it, and writes nothing.\n"
     "\n"
     "Every picture file is read and checked before pack stops: each one that can't be packed,\n"
     "and each archive over its limits, is named on a line of its own, then counted. --dry-run\n"
     "checks all of it, the fit in the image too, and fails where the real run would.\n",
     PACK_OPTIONS, "DISC PICTURES"},
    {"status", STATUS_USAGES, "what was edited in a folder that extract wrote",
     "Lists the picture files of PICTURES, a folder that extract wrote, that were edited or\n"
     "deleted since, and the picture files there that no picture has, from PICTURES alone (its\n"
     "manifest.json records each file as written). Only a file whose size or time changed is "
     "read.\n"
     "\n"
     "A picture's file is found as pack finds it: by its name in any letter case, as .png or\n"
     "as .bmp. Later folders of edits (one for each member of a team) are looked at too, and two\n"
     "edited files of one picture that show different pictures are listed as a conflict.\n",
     STATUS_OPTIONS, "PICTURES"},
}};

// What `pak2bmp help [COMMAND]` does, in the overview after the commands.
inline constexpr std::string_view HELP_SUMMARY = "this text, or the options of one command";
// The overview's lines after that of help: the version and the classic form.
struct UsageLine {
  std::string_view usage;    // after "pak2bmp "
  std::string_view summary;  // wrapped to HELP_WIDTH
};
inline constexpr std::array<UsageLine, 2> OTHER_USAGES{{
    {"--version", TOP_OPTIONS[1].help},
    {"ARCHIVE [x]",
     "the classic form: one archive into bitmaps beside the program (x: the half-width "
     "true-colour mode)"},
}};

// The overview's first line, and what it says of the sources after the usage lines.
inline constexpr std::string_view OVERVIEW_TITLE =
    "pak2bmp converts the game's picture archives into pictures.\n";
inline constexpr std::string_view OVERVIEW_SOURCES =
    "A SOURCE is a disc folder (1ST.BIN and any of BGCG, EVENTCG, CHARCG, PORT, TELOPCG, SSCG\n"
    ".PAK, in any letter case), one archive file with 1ST.BIN beside it (SSCG needs none), or a\n"
    "disc image: a .cue sheet, an .iso, or a raw .bin of 2,352-byte sectors.\n";
// The end of each command's help text.
inline constexpr std::string_view CLASSIC_NOTE =
    "The classic form, pak2bmp ARCHIVE [x], still converts one archive into bitmaps beside the\n"
    "program.\n";
