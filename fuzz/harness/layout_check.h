// What must hold of the plan for grown files in a disc image, whatever the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes make a track (its size, claimed runs, zero runs and grown files, each a few
// bytes); the plan is made with and without moving. Checks that every grown file gets its
// sectors, that no new extent overlaps a claim, another new extent or an unfree sector (so
// that every claimed sector keeps its bytes), that a file stays where it is only when it grows
// after its extent, that the track covers every file and never shrinks, and that a plan
// without moving fits exactly when every file stayed.
// Returns what went wrong, or an empty string.
[[nodiscard]] std::string check_image_layout(const std::uint8_t* data, std::size_t size);
