// The layout of a raw 2,352-byte CD-ROM sector and the codes a writer must put into one: the
// sync pattern and header, the EDC (a CRC over the sector) and the P and Q Reed-Solomon parity
// (ECC) of the CD-ROM layer. Mode 1 sectors carry 2,048 bytes of user data from byte 16; Mode 2
// Form 1 sectors carry them from byte 24, behind an 8-byte subheader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/sector.h"

inline constexpr std::size_t RAW_SECTOR_SIZE = 2352;
inline constexpr std::size_t SYNC_SIZE = 12;
inline constexpr std::size_t MODE_BYTE = 15;
inline constexpr std::size_t MODE1_USER_DATA = 16;
inline constexpr std::size_t MODE2_SUBHEADER = 16;
inline constexpr std::size_t MODE2_USER_DATA = 24;
// The Mode 2 subheader's submode byte: this bit set marks a Form 2 sector.
inline constexpr std::uint8_t SUBMODE_FORM2 = 0x20;
inline constexpr std::uint8_t SUBMODE_DATA = 0x08;
// Its end-of-record and end-of-file bits, set on the last sector of a file.
inline constexpr std::uint8_t SUBMODE_EOR = 0x01;
inline constexpr std::uint8_t SUBMODE_EOF = 0x80;
inline constexpr std::size_t SUBHEADER_SIZE = 8;
inline constexpr std::size_t SUBMODE = 2;  // its offset in each copy of the subheader

using RawSector = std::span<std::uint8_t, RAW_SECTOR_SIZE>;
using ConstRawSector = std::span<const std::uint8_t, RAW_SECTOR_SIZE>;

// True when `bytes` (at least 12 of them) begin with the sync pattern: 00, ten FF, 00.
[[nodiscard]] bool has_sync_pattern(std::span<const std::uint8_t> bytes);

// The CD-ROM EDC of `bytes`: CRC-32 with the reflected polynomial 0xD8018001, starting from 0,
// without a final inversion.
[[nodiscard]] std::uint32_t cd_edc(std::span<const std::uint8_t> bytes);

// Writes the sync pattern and the header of the sector at logical block `lba` (its address as
// minutes, seconds and frames, in BCD, counted from the 150 frames of the lead-in gap) with
// `mode` (1 or 2). A Mode 2 sector also gets the subheader of a Form 1 data sector, twice.
void write_sector_header(RawSector sector, std::int64_t lba, std::uint8_t mode);

// Fills in the EDC and the P and Q parity of a Mode 1 sector whose header and user data are
// written: EDC over bytes 0-2063 at 2064, eight zero bytes, parity from 2076.
void seal_mode1_sector(RawSector sector);

// The same for a Mode 2 Form 1 sector: EDC over bytes 16-2071 at 2072, parity from 2076
// computed with the four header bytes taken as zero (the header itself is left as it is).
void seal_mode2_form1_sector(RawSector sector);

// The logical block address a raw sector's header gives (its BCD minutes, seconds and frames
// less the 150 frames of the lead-in gap).
[[nodiscard]] std::int64_t sector_header_lba(ConstRawSector sector);
