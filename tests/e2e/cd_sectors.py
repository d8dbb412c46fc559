"""Raw CD-ROM sectors checked from their definition, independently of the tool's own code: the
EDC (a CRC over the sector with the polynomial (x^16 + x^15 + x^2 + 1)(x^16 + x^2 + x + 1), least
significant bit first) and the P and Q parity, whose check matrices must give zero syndromes
over GF(2^8) (x^8 + x^4 + x^3 + x^2 + 1): for each P column of 26 words and each Q diagonal of
45, the plain sum and the sum weighted by alpha^(n-1-i) are zero, the words' two bytes apart."""

import operator

RAW = 2352
SYNC = bytes([0] + [0xFF] * 10 + [0])

_EDC_TABLE = []
for _i in range(256):
    _c = _i
    for _ in range(8):
        _c = (_c >> 1) ^ 0xD8018001 if _c & 1 else _c >> 1
    _EDC_TABLE.append(_c)

# Multiplication by alpha in GF(2^8).
_TIMES_ALPHA = bytes(((b << 1) ^ 0x11D) if b & 0x80 else b << 1 for b in range(256))

# The Q diagonals: for row Mq, the word at (44 Mq + 43 Nq) mod 1118 of each diagonal Nq, then
# the two parity rows. As byte positions from the header (byte 12) on.
def _q_row(m: int) -> list[int]:
    words = [(44 * m + 43 * n) % 1118 if m < 43 else 1118 + 26 * (m - 43) + n for n in range(26)]
    return [12 + 2 * w + k for w in words for k in (0, 1)]


_Q_ROWS = [operator.itemgetter(*_q_row(m)) for m in range(45)]


def edc(data: bytes) -> int:
    crc = 0
    table = _EDC_TABLE
    for b in data:
        crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8)
    return crc


def _syndromes_zero(rows: list[bytes]) -> bool:
    plain = 0
    weighted = bytes(len(rows[0]))
    for row in rows:
        value = int.from_bytes(row, "little")
        plain ^= value
        weighted = (int.from_bytes(weighted.translate(_TIMES_ALPHA), "little") ^ value).to_bytes(
            len(row), "little")
    return plain == 0 and not any(weighted)


def sector_problem(sector: bytes, lba: int | None = None) -> str:
    """What is wrong with a raw Mode 1 or Mode 2 Form 1 sector, or "" when nothing is."""
    if len(sector) != RAW or sector[:12] != SYNC:
        return "no sync pattern"
    if lba is not None:
        frames = lba + 150
        bcd = [(v // 10) << 4 | v % 10 for v in (frames // 4500, frames // 75 % 60, frames % 75)]
        if list(sector[12:15]) != bcd:
            return f"header address {sector[12:15].hex()}, not that of sector {lba}"
    mode = sector[15]
    if mode == 1:
        if int.from_bytes(sector[2064:2068], "little") != edc(sector[:2064]):
            return "EDC wrong"
        if any(sector[2068:2076]):
            return "the reserved bytes are not zero"
        ecc = sector
    elif mode == 2:
        if sector[16:20] != sector[20:24] or sector[18] & 0x20:
            return "not a Form 1 subheader"
        if int.from_bytes(sector[2072:2076], "little") != edc(sector[16:2072]):
            return "EDC wrong"
        ecc = bytes(16) + sector[16:]  # the parity takes the header as zeros
    else:
        return f"mode {mode}"
    if not _syndromes_zero([ecc[12 + 86 * m:12 + 86 * (m + 1)] for m in range(26)]):
        return "P parity wrong"
    if not _syndromes_zero([bytes(row(ecc)) for row in _Q_ROWS]):
        return "Q parity wrong"
    return ""
