// Where a picture's record may be written again without laying its archive out anew: the most
// bytes a new record may have in the old one's place. A sector range or an SSCG record offers
// the whole sectors it takes; a bundle item the bytes up to the next item (or the end of what
// was read of its bundle). A record that shares its bytes with another picture's, or lies over
// its bundle's entries or the SSCG directory, has no place of its own. The rebuild decides "in
// place" by this, and `list` shows the room it leaves, so that the two always agree.
#pragma once

#include <cstdint>
#include <vector>

#include "walkers/walk.h"

inline constexpr std::int64_t NO_PLACE = -1;

// The bytes an SSCG entry's record takes in its archive: from its start sector, the whole
// sectors of its stated size, at least one.
struct EntrySpan {
  std::int64_t start;
  std::int64_t end;
};
[[nodiscard]] EntrySpan entry_span(const std::array<std::uint8_t, DIRECTORY_ENTRY_SIZE>& entry);

// The capacity of the record of `unit` (and `item`, in a bundle), or NO_PLACE.
[[nodiscard]] std::int64_t record_capacity(const ArchiveLayout& layout, std::int32_t unit,
                                           std::int32_t item);

// Sector tables only: the other ranges on exactly the sectors of range `unit` (a table that goes
// down and comes back), when they are the only ones it shares bytes with and no table entry
// points inside it; empty otherwise. Those pictures can be edited alike and keep sharing.
[[nodiscard]] std::vector<std::int32_t> ranges_on_same_sectors(const ArchiveLayout& layout,
                                                               std::int32_t unit);

// How many bytes a record of `size` bytes may grow and still be written where it is: 0 when it
// has no place of its own.
[[nodiscard]] std::int64_t record_room(const ArchiveLayout& layout, std::int32_t unit,
                                       std::int32_t item, std::int64_t size);
