// What must hold when the picture reader meets arbitrary bytes: it refuses them with a reason or
// gives a picture no larger than an archive's can be, with all its pixels; and a PNG it takes
// has compressed pixels that inflate, by zlib here, to exactly its header's size (so the
// reader's own inflating, which stops there, refused nothing it should have taken and took
// nothing it should have refused). A PNG is tried as it comes and again with the CRC of every
// chunk made right, so that mutations reach past the reader's check of them. Returns what went
// wrong, or an empty string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

[[nodiscard]] std::string check_picture(const std::uint8_t* data, std::size_t size);
