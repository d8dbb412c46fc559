// What must hold when the disc-image reader meets arbitrary bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes are read twice: as the text of a cue sheet, and as a bare disc image (raw sectors
// when the sync pattern is there, else cooked ones). Checks that
// - a cue sheet that reads gives a data file name and a data track that begins at or after
//   the file's start and ends, when it says where, no earlier;
// - a recognised layout keeps its sectors inside the bytes, and its track's user data reads
//   whole;
// - a volume that reads, or fails with its sentence (never an empty one), and that every file
//   it finds lies in the track and reads whole, to the byte its size says, and no further.
// Returns what went wrong, or an empty string.
[[nodiscard]] std::string check_disc_image(const std::uint8_t* data, std::size_t size);
