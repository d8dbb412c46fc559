"""Writes small pictures with Pillow, one of each kind a PNG or BMP reader must take, and a
manifest of what each holds.

    python3 make_pictures.py FOLDER

writes the pictures into FOLDER, and FOLDER/manifest.json: a list of
{"file": name, "width": w, "height": h, "rgba": [r, g, b, a, r, g, b, a, ...]}, rows top first,
worked out from the values the picture was made from (a 16-bit channel v counts as v >> 8, and
each of them is made so that rounding gives the same value).
"""

import json
import random
import sys
from pathlib import Path

from PIL import Image

WIDTH, HEIGHT = 13, 7  # odd, so that BMP rows need padding


def palette_picture(rng, colours):
    palette = [rng.randrange(256) for _ in range(3 * colours)]
    indices = [rng.randrange(colours) for _ in range(WIDTH * HEIGHT)]
    image = Image.new("P", (WIDTH, HEIGHT))
    image.putpalette(palette)
    image.putdata(indices)
    return image, palette, indices


def pictures(rng):
    """(file name, the image, save options, rgba) for each kind."""
    out = []
    n = WIDTH * HEIGHT

    for name, colours, options in (
        ("palette8.png", 256, {}),
        ("palette4.png", 16, {"bits": 4}),
        ("palette8.bmp", 256, {}),
    ):
        image, palette, indices = palette_picture(rng, colours)
        rgba = [v for i in indices for v in (*palette[3 * i : 3 * i + 3], 255)]
        out.append((name, image, options, rgba))

    image, palette, indices = palette_picture(rng, 256)
    rgba = [v for i in indices for v in (*palette[3 * i : 3 * i + 3], 0 if i == 3 else 255)]
    out.append(("palette_transparent.png", image, {"transparency": 3}, rgba))

    for name in ("rgb.png", "rgb.bmp"):
        pixels = [tuple(rng.randrange(256) for _ in range(3)) for _ in range(n)]
        image = Image.new("RGB", (WIDTH, HEIGHT))
        image.putdata(pixels)
        out.append((name, image, {}, [v for p in pixels for v in (*p, 255)]))

    pixels = [tuple(rng.randrange(256) for _ in range(4)) for _ in range(n)]
    image = Image.new("RGBA", (WIDTH, HEIGHT))
    image.putdata(pixels)
    out.append(("rgba.png", image, {}, [v for p in pixels for v in p]))

    greys = [rng.randrange(256) for _ in range(n)]
    image = Image.new("L", (WIDTH, HEIGHT))
    image.putdata(greys)
    out.append(("grey.png", image, {}, [v for g in greys for v in (g, g, g, 255)]))

    pairs = [(rng.randrange(256), rng.randrange(256)) for _ in range(n)]
    image = Image.new("LA", (WIDTH, HEIGHT))
    image.putdata(pairs)
    out.append(("grey_alpha.png", image, {}, [v for g, a in pairs for v in (g, g, g, a)]))

    # 16 bits: the high byte is the value, the low byte below 128 and never the same.
    greys = [rng.randrange(256) for _ in range(n)]
    image = Image.new("I;16", (WIDTH, HEIGHT))
    image.putdata([g * 256 + (g * 7 + 3) % 128 for g in greys])
    out.append(("grey16.png", image, {}, [v for g in greys for v in (g, g, g, 255)]))

    bits = [rng.randrange(2) for _ in range(n)]
    image = Image.new("1", (WIDTH, HEIGHT))
    image.putdata([255 * b for b in bits])
    out.append(("bilevel.png", image, {}, [v for b in bits for v in (255 * b,) * 3 + (255,)]))
    return out


def main(argv):
    if len(argv) != 2:
        print("usage: make_pictures.py FOLDER", file=sys.stderr)
        return 2
    folder = Path(argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    manifest = []
    for name, image, options, rgba in pictures(random.Random(1)):
        image.save(folder / name, **options)
        manifest.append({"file": name, "width": WIDTH, "height": HEIGHT, "rgba": rgba})
    (folder / "manifest.json").write_text(json.dumps(manifest))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
