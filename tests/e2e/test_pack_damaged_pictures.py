"""A damaged picture file is never a picture: `pak2bmp pack` refuses a PNG or BMP that is cut
short, lacks its end, holds pixels that don't make the picture its header gives, a palette index
past its palette, an unknown critical part or a compression the game's pictures can't come
from, naming the file in plain words, with or without --allow-resize, and writes nothing."""

import struct
import zlib
from io import BytesIO
from pathlib import Path

import pytest
from PIL import Image

from extract_support import run, text
from test_pack import copy_extract, extracted, file_of
from walkers_disc import sample

__all__ = ["sample", "extracted"]  # the fixtures

STEM = "BGCG002"


def chunk(kind: bytes, data: bytes) -> bytes:
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data)))


def png_of(width, height, depth, colour_type, rows: bytes, *extra: bytes) -> bytes:
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + b"".join(extra) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def rgb_rows(image: Image.Image) -> bytes:
    data, stride = image.convert("RGB").tobytes(), image.width * 3
    return b"".join(b"\0" + data[y * stride:(y + 1) * stride] for y in range(image.height))


def cut(keep):
    """The picture as Pillow saves it, then only `keep(bytes)` of it."""
    def make(path: Path, image: Image.Image):
        data = path.read_bytes()
        path.write_bytes(data[:keep(data)])
    return make


def last_row_missing(path: Path, image: Image.Image):
    rows = rgb_rows(image)
    path.write_bytes(png_of(image.width, image.height, 8, 2, rows[:-(1 + image.width * 3)]))


def past_palette(path: Path, image: Image.Image):
    """Indices 0 to 199 over a palette of 16 colours."""
    rows = b"".join(b"\0" + bytes((x + y) % 200 for x in range(image.width))
                    for y in range(image.height))
    path.write_bytes(png_of(image.width, image.height, 8, 3, rows,
                            chunk(b"PLTE", bytes(range(48)))))


def no_pixels(path: Path, image: Image.Image):
    path.write_bytes(png_of(0, 7, 8, 2, b""))


def damaged_byte(path: Path, image: Image.Image):
    data = bytearray(path.read_bytes())
    data[len(data) // 2] ^= 0x10  # inside the pixels, whose check no longer matches
    path.write_bytes(bytes(data))


def unknown_part(path: Path, image: Image.Image):
    path.write_bytes(png_of(image.width, image.height, 8, 2, rgb_rows(image),
                            chunk(b"ZZZZ", b"\0")))


def as_bmp(edit):
    def make(path: Path, image: Image.Image):
        out = BytesIO()
        image.convert("P").save(out, format="BMP")
        path.write_bytes(edit(bytearray(out.getvalue())))
    return make


def compression(kind: int):
    def edit(data: bytearray) -> bytes:
        data[30:34] = struct.pack("<I", kind)
        return bytes(data)
    return edit


CUT = "the file ends early (is it cut short?)"

# case: (what is written over the picture's file, why it is refused)
CASES = {
    "a PNG cut to its header": (cut(lambda d: 33), CUT),
    "a PNG cut in half": (cut(lambda d: len(d) // 2), CUT),
    "a PNG without its end": (cut(lambda d: len(d) - 12), CUT),
    "a PNG whose pixels lack a row": (
        last_row_missing,
        "its compressed pixels end before the picture does (is it cut short?)"),
    "a palette index past the palette": (
        past_palette,
        "the pixel at 16, 0 is colour 16 of a palette of only 16 colours (is it damaged?)"),
    "a PNG of no pixels": (no_pixels, "its header gives 0 × 7 pixels: the picture has none"),
    "a damaged byte": (damaged_byte, "the file is damaged (a part of it fails its check)"),
    "an unknown critical part": (
        unknown_part,
        "it holds a part ('ZZZZ') that a picture must be understood by, and that no reader "
        "knows"),
    "a BMP cut short": (as_bmp(lambda d: bytes(d[:len(d) - 100])), CUT),
    "a BMP cut in its headers": (as_bmp(lambda d: bytes(d[:40])), CUT),
    "an RLE BMP": (as_bmp(compression(1)), "a compressed (RLE) BMP; save it uncompressed"),
    "a BMP holding a PNG": (
        as_bmp(compression(5)), "a compressed BMP (JPEG or PNG inside); save it uncompressed"),
}


@pytest.mark.parametrize("options", [[], ["--allow-resize"]], ids=["", "allow-resize"])
@pytest.mark.parametrize("case", CASES)
def test_a_damaged_picture_is_refused_by_name(tmp_path, extracted, case, options):
    make, why = CASES[case]
    out = copy_extract(tmp_path, extracted)
    path = file_of(out, STEM)
    make(path, Image.open(path).convert("RGB"))
    result = run("pack", "disc", "out", "-o", "new", *options, cwd=tmp_path)
    assert result.status == 1, text(result.stderr)
    name = (Path("out") / path.relative_to(out)).as_posix()
    lines = text(result.stderr).replace("\\", "/").splitlines()  # Windows' separators as POSIX's
    assert f"pak2bmp: cannot read '{name}': {why}" in lines, text(result.stderr)
    assert result.stdout == b""
    assert not (tmp_path / "new").exists()
