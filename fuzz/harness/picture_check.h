// What must hold when the picture reader meets arbitrary bytes: it refuses them with a reason or
// gives a picture no larger than an archive's can be, with all its pixels; and a PNG it takes
// has compressed pixels that inflate, by zlib here, to no more than its header's size needs (so
// the reader's own inflating, which stops there, refused nothing it should have taken and took
// nothing it should have refused). Returns what went wrong, or an empty string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

[[nodiscard]] std::string check_picture(const std::uint8_t* data, std::size_t size);
