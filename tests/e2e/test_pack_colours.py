"""`pak2bmp pack --reduce-colours` and `--flatten` on the real executable: pictures edited with
Pillow (anti-aliased shapes of many colours, transparent overlays), packed, the new disc
extracted again and its pictures read back by Pillow, against the edits and the report."""

import re

import pytest
from PIL import Image, ImageDraw, ImageFilter

from extract_support import run, text
from test_pack import copy_extract, extracted, file_of, pack
from walkers_disc import sample

__all__ = ["sample", "extracted"]  # the fixtures

REDUCED = re.compile(
    r"^(?P<name>\S+): (?P<before>[\d,]+) colours reduced to (?P<after>\d+) \(mean error "
    r"(?P<error>\d+\.\d) of a 5-bit step\), record \d+ -> \d+ bytes, .+\n", re.M)


def five(v):
    return min(31, (v + 4) // 8)


def colour5(rgb):
    return tuple(five(v) for v in rgb[:3])


def caption(image, seed):
    """The picture with anti-aliased shapes in many colours drawn over a band of it, as a
    translator's new caption is: blurred edges blend every shape with what lies below."""
    base = image.convert("RGB")
    layer = Image.new("RGBA", base.size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(layer)
    w, h = base.size
    for k in range(24):
        x = (k * 37 + seed * 11) % max(1, w - 40)
        y = h // 4 + (k * 13 + seed) % max(1, h // 2)
        colour = ((k * 53 + seed * 7) % 256, (k * 91) % 256, 255 - (k * 29) % 256, 255)
        draw.ellipse((x, y, x + 30, y + 18), outline=colour, width=3)
    layer = layer.filter(ImageFilter.GaussianBlur(1.2))
    return Image.alpha_composite(base.convert("RGBA"), layer).convert("RGB")


def extract_again(tmp_path):
    done = run("extract", "-q", "--no-gallery", "-o", "again", "new", cwd=tmp_path)
    assert done.status == 0, text(done.stderr)
    return tmp_path / "again"


EDITED = ["BGCG000", "BGCG001", "TELOP000"]


@pytest.mark.parametrize("options", [["--reduce-colours"], ["--reduce-colors", "--dither"]])
def test_reduced_pictures_keep_untouched_pixels_and_show_what_the_report_says(
        tmp_path, extracted, options):
    out = copy_extract(tmp_path, extracted)
    edits, originals = {}, {}
    for seed, stem in enumerate(EDITED):
        path = file_of(out, stem)
        originals[stem] = Image.open(path)
        originals[stem].load()
        edits[stem] = caption(originals[stem], seed)
        edits[stem].save(path)

    refused = pack(tmp_path)
    assert refused.status == 1
    assert "or pack with --reduce-colours" in text(refused.stderr), text(refused.stderr)

    done = pack(tmp_path, *options)
    assert done.status == 0, text(done.stderr)
    report = {m["name"].split("/")[1]: m for m in REDUCED.finditer(text(done.stdout))}
    assert sorted(report) == sorted(EDITED), text(done.stdout)
    again = extract_again(tmp_path)
    for stem in EDITED:
        edit, original = edits[stem], originals[stem]
        new = Image.open(file_of(again, stem))
        assert new.mode == "P" and new.size == edit.size
        edit_px = [colour5(p) for p in edit.getdata()]
        old_px = [colour5(p) for p in original.convert("RGB").getdata()]
        new_px = [colour5(p) for p in new.convert("RGB").getdata()]
        old_index, new_index = list(original.getdata()), list(new.getdata())
        changed, error = 0, 0.0
        for p, (e, o, n) in enumerate(zip(edit_px, old_px, new_px)):
            if e == o:
                assert n == o and new_index[p] == old_index[p], (stem, p)
            else:
                changed += 1
                error += sum((a - b) ** 2 for a, b in zip(e, n)) ** 0.5
        line = report[stem]
        assert int(line["before"].replace(",", "")) == len(set(edit_px)) > 256, stem
        assert int(line["after"]) == len(set(new_px)) <= 256, stem
        assert abs(float(line["error"]) - error / changed) <= 0.05 + 1e-9, (stem, error / changed)


def test_flatten_lays_clear_opaque_and_half_transparent_pixels_over_the_original(
        tmp_path, extracted):
    out = copy_extract(tmp_path, extracted)
    path = file_of(out, "BGCG001")
    original = Image.open(path).convert("RGB")
    overlay = Image.new("RGBA", original.size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(overlay)
    draw.rectangle((10, 10, 49, 29), fill=(250, 250, 250, 255))  # opaque
    draw.rectangle((60, 10, 99, 29), fill=(0, 0, 255, 128))  # half transparent
    overlay.save(path)

    done = pack(tmp_path)
    assert done.status == 1 and "is not fully opaque" in text(done.stderr)
    done = pack(tmp_path, "--flatten")
    assert done.status == 0, text(done.stderr)
    new = Image.open(file_of(extract_again(tmp_path), "BGCG001")).convert("RGB")
    for y in range(original.height):
        for x in range(original.width):
            r, g, b, a = overlay.getpixel((x, y))
            below = original.getpixel((x, y))
            wanted = [(a * c + (255 - a) * u + 127) // 255 for c, u in zip((r, g, b), below)]
            assert colour5(new.getpixel((x, y))) == colour5(wanted), (x, y, a)


def test_flatten_then_reduce_an_anti_aliased_overlay(tmp_path, extracted):
    """Text drawn on a clear layer: its soft edges are half transparent, and laid over the
    picture they make more colours than a picture holds."""
    out = copy_extract(tmp_path, extracted)
    path = file_of(out, "TELOP000")
    original = Image.open(path).convert("RGB")
    overlay = Image.new("RGBA", original.size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(overlay)
    w, h = original.size
    for k in range(30):
        x, y = (k * 31) % max(1, w - 30), (k * 17) % max(1, h - 20)
        draw.ellipse((x, y, x + 28, y + 16), outline=((k * 67) % 256, 200, (k * 41) % 256, 255),
                     width=2)
    overlay = overlay.filter(ImageFilter.GaussianBlur(1.0))
    overlay.save(path)
    done = pack(tmp_path, "--flatten")
    assert done.status == 1 and "or pack with --reduce-colours" in text(done.stderr)
    done = pack(tmp_path, "--flatten", "--reduce-colours")
    assert done.status == 0, text(done.stderr)
    assert REDUCED.search(text(done.stdout)), text(done.stdout)
    new = Image.open(file_of(extract_again(tmp_path), "TELOP000")).convert("RGB")
    for (x, y), a in zip(((x, y) for y in range(h) for x in range(w)), overlay.getdata(3)):
        if a == 0:
            assert new.getpixel((x, y)) == original.getpixel((x, y)), (x, y)


def test_dither_without_reduce_colours_is_a_usage_error(tmp_path, extracted):
    copy_extract(tmp_path, extracted)
    done = pack(tmp_path, "--dither")
    assert done.status == 2
    assert "--dither needs --reduce-colours" in text(done.stderr)
    assert not (tmp_path / "new").exists()
