// Why a picture can't be put back. Each names the picture (or its file) and what it broke; the
// command turns them into its messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class PackProblem : std::uint8_t {
  NotOpaque,       // values: x, y of the first pixel that is not fully opaque
  TooManyColours,  // values: the number of colours
  SizeChanged,     // values: new width, new height, original width, original height
  TooManyPixels,   // values: width, height (a record holds fewer than 155,648 pixels)
  RecordTooLong,   // values: record bytes (a sector range holds at most 491,520)
  BundleTooLong,   // values: bundle bytes (at most 491,520)
  ItemTooLong,     // values: record bytes (a bundle item holds at most 114,688)
  ArchiveTooLong,  // values: sectors the archive would need (at most 65,535)
  BundleDamaged,   // its bundle would have to be laid out again, but can't be read whole
  SharedBytes,     // its record shares bytes with another changed record or the directory
  NotReencoded,    // the new record does not decode to the new picture
  NotVerified,     // after the rebuild a picture does not decode as it should
  NotRead,         // the bytes of its record or bundle could not be read from the archive
};

struct PackFailure {
  PackProblem problem;
  std::string subject;  // the picture's name ("BGCG/BGCG000") or its file
  std::int64_t values[4] = {0, 0, 0, 0};
};

using PackOutcome = std::optional<PackFailure>;
