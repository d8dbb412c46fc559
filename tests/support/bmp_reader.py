"""Opens a BMP (or PNG) file with Pillow, a real reader, and reports what it sees.

Python API (import it with tests/support on sys.path, under Debian's /usr/bin/python3):

    read_bmp(path) -> Bitmap
        Opens the file with Pillow and fully decodes it. Raises whatever Pillow raises
        (OSError, PIL.UnidentifiedImageError, ...) for a file it cannot read, and ValueError
        when Pillow does not see a BMP file.

    read_image(path, expected_format) -> Bitmap
        The same for a file that Pillow must see as `expected_format` ("BMP" or "PNG").

    Bitmap (a frozen dataclass):
        width   int
        height  int
        mode    str: Pillow's mode, "P" for an 8-bit palette picture, "RGB" for a 24-bit one
                (Pillow would say "L" or "1" for a palette that is exactly a grey ramp)
        palette list of (r, g, b) tuples in index order for mode "P", else None
        pixels  list, rows top first, left to right: palette indices (int) for "P", "L" and
                "1"; (r, g, b) tuples for "RGB"

Command line, for tests in other languages:

    python3 bmp_reader.py FILE [FORMAT]

(FORMAT "BMP", the default, or "PNG": what Pillow must see) prints whitespace-separated tokens
to standard output:

    FORMAT WIDTH HEIGHT MODE        (FORMAT in lower case: "bmp" or "png")
    palette N  r g b  r g b ...     (N entries; "palette none" without a palette)
    pixels N   v v v ...            (N pixels, rows top first: one value each, or r g b for "RGB")

and exits with status 0; on a file that cannot be read it prints the reason to standard error
and exits with status 1.
"""

import sys
from dataclasses import dataclass
from typing import Optional

from PIL import Image


@dataclass(frozen=True)
class Bitmap:
    width: int
    height: int
    mode: str
    palette: Optional[list]
    pixels: list


def read_bmp(path) -> Bitmap:
    return read_image(path, "BMP")


def read_image(path, expected_format) -> Bitmap:
    with Image.open(path) as image:
        if image.format != expected_format:
            raise ValueError(f"{path}: Pillow sees {image.format}, not {expected_format}")
        image.load()
        width, height = image.size
        mode = image.mode
        palette = None
        if mode == "P":
            values = image.getpalette()
            palette = [tuple(values[i : i + 3]) for i in range(0, len(values), 3)]
        data = image.tobytes()
    if mode == "RGB":
        pixels = [tuple(data[i : i + 3]) for i in range(0, len(data), 3)]
    else:
        pixels = list(data)
    return Bitmap(width, height, mode, palette, pixels)


def _dump(bitmap: Bitmap, file_format: str) -> str:
    lines = [f"{file_format.lower()} {bitmap.width} {bitmap.height} {bitmap.mode}"]
    if bitmap.palette is None:
        lines.append("palette none")
    else:
        flat = " ".join(f"{r} {g} {b}" for r, g, b in bitmap.palette)
        lines.append(f"palette {len(bitmap.palette)} {flat}")
    if bitmap.mode == "RGB":
        flat = " ".join(f"{r} {g} {b}" for r, g, b in bitmap.pixels)
    else:
        flat = " ".join(str(v) for v in bitmap.pixels)
    lines.append(f"pixels {len(bitmap.pixels)} {flat}")
    return "\n".join(lines) + "\n"


def main(argv) -> int:
    if len(argv) not in (2, 3):
        print("usage: bmp_reader.py FILE [FORMAT]", file=sys.stderr)
        return 2
    file_format = argv[2] if len(argv) == 3 else "BMP"
    try:
        bitmap = read_image(argv[1], file_format)
    except Exception as error:  # any reason Pillow refuses the file
        print(f"{argv[1]}: {type(error).__name__}: {error}", file=sys.stderr)
        return 1
    sys.stdout.write(_dump(bitmap, file_format))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
