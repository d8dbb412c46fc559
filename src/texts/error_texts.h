// The words of an Error, in English: the commands' own, and the reasons of skipped units that
// every form of the tool prints (ASCII, so the classic form prints them too).
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

// The reason of a record the decoder refused or a unit a walker skipped, as in "<label>: skipped
// (<reason>)", "" for the other codes:
// RecordTruncated       "picture record is truncated"
// PictureTooLarge       "picture is too large"
// ZeroWidth             "picture has zero width"
// BadRunLength          "bad run length code"
// NoItemCount           "bundle holds no item count"
// EntriesPastBundle     "entries reach past the bundle"
// NoEntryCount          "directory holds no entry count"
// DirectoryPastArchive  "directory reaches past the archive"
// EntriesPastDirectory  "entries reach past the directory"
[[nodiscard]] const char* skip_reason(ErrorCode code);

// Why the picture reader (output/read_picture.h) refused a file, "" for the other codes:
// PictureNotPngOrBmp      "not a PNG or BMP picture"
// PictureFileTooLarge     "too large"
// PictureHeaderTooLarge,
// PictureDecodedTooLarge  "too large: <width> x <height>"
// PictureCutShort         "the file ends early (is it cut short?)"
// PicturePixelsTooLong    "its compressed pixels go on past the size its header gives"
// PicturePixelsTooShort   "its compressed pixels end before the picture does (...)"
// PicturePixelsDamaged    "its compressed pixels are damaged"
// PictureHeaderDamaged    "its header is damaged, or of a kind no picture has"
// PictureChunkDamaged,
// PictureChunksMisplaced  "the file is damaged (<how>)"
// PictureUnknownChunk     "it holds a part ('<type>') that a picture must be understood by, ..."
// PicturePastPalette      "the pixel at <x>, <y> is colour <n> of a palette of only <m> colours
//                         (is it damaged?)"
// PictureRleBmp           "a compressed (RLE) BMP; save it uncompressed"
// PictureCompressedBmp    "a compressed BMP (JPEG or PNG inside); save it uncompressed"
// PictureUndecodable      the decoder's own reason (such as "bad zlib header"), or
//                         "unreadable picture" when it gives none
// PictureNoPixels         "its header gives <width> × <height> pixels: the picture has none"
[[nodiscard]] std::string picture_reason(const Error& error);

// Why a manifest (manifest/manifest.h) can't be read, "" for the other codes: such as
// "it is larger than 64 MB, which no manifest is", "not a manifest of pak2bmp",
// "archives[0].pictures[2]: \"width\" must be an integer, not a string" or
// "\"version\" is missing"; a syntax error in the JSON library's own words.
[[nodiscard]] std::string manifest_reason(const Error& error);

// The message of a failure, as the commands print it on standard error (the texts of
// command_texts.h): for an input, "pak2bmp: cannot read '<path>': <reason>\n" and the like; for
// a disc image, "pak2bmp: '<image>' is not a disc image this tool can read: <reason>\n" or
// "pak2bmp: cannot write the new image '<image>': <reason>\n" (texts/disc_reasons.h); for pack's
// layer, "pak2bmp: <subject>: <why>\n"; for a picture file, "cannot read '<path>': <reason>"
// with picture_reason; for a manifest, "'<path>' is not a manifest of extract: <reason>" with
// manifest_reason; but for a header over the limits pack's own "'<path>': W x H pixels; ...".
[[nodiscard]] std::string error_text(const Error& error);
