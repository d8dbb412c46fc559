// Why a disc image can't be read, or a patched one written: one English sentence each, without
// a final full stop, for the messages "pak2bmp: '<image>' is not a disc image this tool can
// read: <reason>" and "pak2bmp: cannot write the new image '<image>': <reason>".
#pragma once

#include <string>

#include "base/error.h"

// Whether `code` is one of a disc image that can't be read, or of one that can't be written.
[[nodiscard]] bool is_image_read_code(ErrorCode code);
[[nodiscard]] bool is_image_write_code(ErrorCode code);

// The sentence of an error of either kind.
[[nodiscard]] std::string disc_reason(const Error& error);
