// The sector: the unit of the disc. Sector tables, the SSCG directory and ISO 9660 count in
// sectors, each of 2,048 bytes of user data (a raw CD sector carries them with its sync, header
// and error codes: disc/raw_sector.h).
#pragma once

#include <cstddef>

inline constexpr std::size_t SECTOR_SIZE = 2048;
