"""Sample discs for the end-to-end tests of the archive walkers.

`sample` (a session fixture) makes the small synthetic disc with tools/make_disc once per test
file and gives its manifest and pictures. The builders below write archives and sector tables
of a test's own, from the records of that disc, for the cases the disc itself does not hold.
"""

import json
import os
import shlex
import shutil
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

import pytest

from conftest import RUNNER

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from bmp_reader import read_bmp  # noqa: E402

SECTOR = 2048
INDEX_OFFSET = 131072  # where the index block starts in 1ST.BIN
FIXUP_OFFSET = 4453  # block byte set to 100 after loading
# Block offsets of each sector table's first and closing entry.
TABLES = {
    "BGCG": (46432, 48356),
    "EVENTCG": (55152, 55848),
    "CHARCG": (48358, 48430),
    "PORT": (4450, 4452),
    "TELOPCG": (78868, 78892),
}
PREFIXES = {"BGCG": "BGCG", "EVENTCG": "EVENT", "CHARCG": "CHAR", "PORT": "PORT", "TELOPCG": "TELOP"}
CATEGORIES = ["BGCG", "EVENTCG", "CHARCG", "PORT", "TELOPCG", "SSCG"]


def ranges_of(category: str) -> int:
    first, end = TABLES[category]
    return (end - first) // 2


def generator() -> list[str]:
    """The command that runs make_disc: PAK2BMP_MAKE_DISC if set (such as a native build's, for
    a run of the Windows build), else the one in PAK2BMP_BUILD_DIR, under the runner if it is a
    Windows program."""
    if os.environ.get("PAK2BMP_MAKE_DISC"):
        return shlex.split(os.environ["PAK2BMP_MAKE_DISC"])
    build = Path(os.environ.get("PAK2BMP_BUILD_DIR", ""))
    for name in ("make_disc", "make_disc.exe"):
        path = build / "tools" / "make_disc" / name
        if path.exists():
            return [*(RUNNER if name.endswith(".exe") else []), str(path)]
    pytest.fail(f"no disc generator under {build}/tools/make_disc (PAK2BMP_BUILD_DIR)")


@dataclass
class Picture:
    width: int
    height: int
    palette: list  # 256 (r, g, b)
    indices: bytes  # top row first


@dataclass
class Sample:
    disc: Path
    manifest: dict
    pictures_bin: bytes

    def category(self, name: str) -> dict:
        return self.manifest["categories"][name]

    def picture(self, number: int) -> Picture:
        p = self.manifest["pictures"][number]
        o = p["offset"]
        pal = self.pictures_bin[o : o + 768]
        palette = [tuple(pal[i : i + 3]) for i in range(0, 768, 3)]
        n = p["width"] * p["height"]
        return Picture(p["width"], p["height"], palette, self.pictures_bin[o + 768 : o + 768 + n])

    def read(self, name: str) -> bytes:
        return (self.disc / name).read_bytes()

    def range_record(self, category: str, k: int) -> tuple[bytes, int]:
        """The record of range k of a sector-table category, and its picture."""
        r = self.category(category)["ranges"][k]
        data = self.read(category + ".PAK")
        start = r["start_sector"] * SECTOR
        return data[start : start + r["record_size"]], r["picture"]

    def copy_to(self, folder: Path) -> Path:
        folder.mkdir(parents=True, exist_ok=True)
        for f in self.disc.iterdir():
            shutil.copy2(f, folder / f.name)
        return folder


@pytest.fixture(scope="session")
def sample(tmp_path_factory) -> Sample:
    root = tmp_path_factory.mktemp("sample")
    subprocess.run(
        [*generator(), "--scale", "small", "--seed", "7", "--manifest", str(root / "m"),
         str(root / "disc")],
        check=True, capture_output=True, timeout=300,
    )
    manifest = json.loads((root / "m" / "manifest.json").read_text(encoding="utf-8"))
    return Sample(root / "disc", manifest, (root / "m" / "pictures.bin").read_bytes())


# --- what a conversion should print and write -------------------------------------------------

def countdown(values) -> str:
    return "".join("%3d\r" % v for v in values)


def completed(skipped: int = 0) -> str:
    return "\ncompleted!\n" if skipped == 0 else f"\ncompleted with {skipped} skipped.\n"


def output_name(prefix: str, number: int) -> str:
    if number < 0:
        return prefix + ".BMP"
    digits = "%03X" % (number & 0xFFF) if number >= 4096 else "%02X" % (number & 0xFF)
    return prefix + digits + ".BMP"


def check_bitmap(path: Path, picture: Picture, truecolour_mode: bool = False) -> None:
    """The file at `path` shows exactly `picture`, as the mode writes it."""
    bitmap = read_bmp(path)
    w, h = picture.width, picture.height
    if truecolour_mode and w in (512, 640):
        assert (bitmap.mode, bitmap.width, bitmap.height) == ("RGB", w // 2, h), path.name
        pal = picture.palette
        idx = picture.indices
        want = []
        for i in range(0, w * h, 2):
            a, b = pal[idx[i]], pal[idx[i + 1]]
            want.append(((a[0] + b[0]) // 2, (a[1] + b[1]) // 2, (a[2] + b[2]) // 2))
        assert bitmap.pixels == want, path.name
    else:
        assert (bitmap.mode, bitmap.width, bitmap.height) == ("P", w, h), path.name
        assert bitmap.palette[:256] == picture.palette, path.name
        assert bytes(bitmap.pixels) == picture.indices, path.name


def files_in(folder: Path) -> set[str]:
    """Every bitmap in the folder (also one named just ".BMP")."""
    return {p.name for p in folder.iterdir() if p.name.upper().endswith(".BMP")}


def bitmap_contents(folder: Path) -> dict[str, bytes]:
    """The bitmaps in the folder by name, with their bytes."""
    return {p.name: p.read_bytes() for p in folder.iterdir() if p.suffix.upper() == ".BMP"}


def clear_bitmaps(folder: Path) -> None:
    for p in folder.iterdir():
        if p.suffix.upper() == ".BMP":
            p.unlink()


# --- builders ---------------------------------------------------------------------------------

def be16(v: int) -> bytes:
    return bytes([(v >> 8) & 0xFF, v & 0xFF])


def be24(v: int) -> bytes:
    return bytes([(v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF])


def with_table(first_bin: bytes, category: str, sectors: list[int]) -> bytes:
    """1ST.BIN with the category's sector table replaced by `sectors` (ranges + 1 numbers)."""
    first, end = TABLES[category]
    assert len(sectors) == (end - first) // 2 + 1
    data = bytearray(first_bin)
    for i, s in enumerate(sectors):
        data[INDEX_OFFSET + first + 2 * i : INDEX_OFFSET + first + 2 * i + 2] = be16(s)
    return bytes(data)


def bundle(items, count=None, reverse=False) -> bytes:
    """A bundle of (bytes, size field) items, padded to whole sectors. Items lie behind the
    entry table in entry order, or in the reverse order with `reverse`."""
    n = len(items)
    head = bytearray(be16(0xB0B0) + be16(n if count is None else count) + bytes(8 * n))
    body = bytearray()
    order = list(range(n))[::-1] if reverse else list(range(n))
    offsets = {}
    for i in order:
        offsets[i] = len(head) + len(body)
        body += items[i][0]
        body += bytes(-len(body) % 4)
    for i, (_, size) in enumerate(items):
        head[4 + 8 * i : 12 + 8 * i] = b"\xe0" + be24(offsets[i]) + b"\xe4" + be24(size)
    data = bytes(head + body)
    return data + bytes(-len(data) % SECTOR)


def sector_archive(placements: dict[int, bytes], sectors: int) -> bytes:
    """An archive of `sectors` sectors with each record at its start sector."""
    data = bytearray(sectors * SECTOR)
    for start, record in placements.items():
        data[start * SECTOR : start * SECTOR + len(record)] = record
    return bytes(data)


def sscg_archive(entries, count=None) -> bytes:
    """An SSCG archive: the directory, then each (name field, record, size or None) entry's
    record in sectors of its own, in the reverse order of the entries."""
    records = bytearray()
    starts = [0] * len(entries)
    for k in reversed(range(len(entries))):
        starts[k] = 1 + len(records) // SECTOR
        records += entries[k][1]
        records += bytes(-len(records) % SECTOR)
    directory = bytearray(SECTOR)
    directory[0:4] = be16(0x5353) + be16(len(entries) if count is None else count)
    for i, (name, record, size) in enumerate(entries):
        at = 4 + 24 * i
        assert at + 24 <= 1280 and len(name) <= 16
        field = name + bytes(16 - len(name))
        directory[at : at + 24] = (
            be16(0x0101) + be16(starts[i]) + b"\x44" + be24(len(record) if size is None else size)
            + field
        )
    return bytes(directory + records)
