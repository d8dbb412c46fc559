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

// The message of a failure, as the commands print it on standard error (the texts of
// command_texts.h): for an input, "pak2bmp: cannot read '<path>': <reason>\n" and the like; for
// a disc image, "pak2bmp: '<image>' is not a disc image this tool can read: <reason>\n" or
// "pak2bmp: cannot write the new image '<image>': <reason>\n" (texts/disc_reasons.h); for pack's
// layer, "pak2bmp: <subject>: <why>\n".
[[nodiscard]] std::string error_text(const Error& error);
