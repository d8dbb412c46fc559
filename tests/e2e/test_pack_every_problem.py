"""`pak2bmp pack` finds every problem in one run: each picture file that can't be packed is
named on a line of its own, and so is each .png that is no picture's and each archive over its
limits or too large for its place in the image; then one line counts them, nothing is written and the status is 1. A dry run
tells exactly the same and ends with the same status."""

import re
import shutil
import struct
from io import BytesIO
from pathlib import Path

from PIL import Image

from extract_support import run, text
from test_pack import copy_extract, extracted, file_of, noise
from test_pack_image import copy_images, images
from walkers_disc import sample

__all__ = ["sample", "extracted", "images"]  # the fixtures


def resized(path: Path):
    image = Image.open(path)
    image.resize((image.width + 1, image.height)).save(path)


def with_alpha(path: Path):
    image = Image.open(path).convert("RGBA")
    image.putpixel((3, 2), (0, 0, 0, 128))
    image.save(path)


def as_jpeg(path: Path):
    Image.open(path).convert("RGB").save(path, format="JPEG")  # under its .png name


def many_colours(path: Path):
    noise(*Image.open(path).size, 7, colours=300).save(path)


def png_cut_short(path: Path):
    data = path.read_bytes()
    path.write_bytes(data[:len(data) // 2])


def bmp_bytes(path: Path) -> bytearray:
    out = BytesIO()
    Image.open(path).convert("P").save(out, format="BMP")
    return bytearray(out.getvalue())


def bmp_cut_short(path: Path):
    data = bmp_bytes(path)
    path.write_bytes(bytes(data[:len(data) - 100]))


def rle_bmp(path: Path):
    data = bmp_bytes(path)
    data[30:34] = struct.pack("<I", 1)  # BI_RLE8
    path.write_bytes(bytes(data))


# mistake: (the picture it is made in, how); the pictures lie in four archives
MISTAKES = {
    "a wrong size": ("BGCG000", resized),
    "a pixel not fully opaque": ("TELOP001", with_alpha),
    "JPEG content": ("EVENT001", as_jpeg),
    "more than 256 colours": ("BGCG001", many_colours),
    "a PNG cut short": ("Ev_01", png_cut_short),
    "a BMP cut short": ("CHAR001", bmp_cut_short),
    "an RLE BMP": ("BGCG003", rle_bmp),
}



def problem_lines(stderr: bytes) -> list[str]:
    return text(stderr).replace("\\", "/").splitlines()  # Windows' separators as POSIX's


def named_once(lines: list[str], names: list[str]):
    """Each of `names` on exactly one line, and every line but the count names one of them."""
    for name in names:
        assert sum(name in line for line in lines) == 1, (name, lines)
    assert len(lines) == len(names) + 1, lines
    for line in lines[:-1]:
        assert line.startswith("pak2bmp: ") and any(name in line for name in names), line


def test_every_picture_that_cant_be_packed_is_named_in_one_run(tmp_path, extracted):
    out = copy_extract(tmp_path, extracted)
    files = []
    for stem, make in MISTAKES.values():
        make(file_of(out, stem))
        files.append("'out/" + file_of(out, stem).relative_to(out).as_posix() + "'")
    # A .png that is no picture's is named too.
    shutil.copy(file_of(out, "BGCG005"), out / "BGCG" / "BGCG005 copy.png")
    files.append("'out/BGCG/BGCG005 copy.png'")
    # A good edit beside them is not named, and does not get written either.
    path = file_of(out, "BGCG004")
    image = Image.open(path).convert("RGB")
    image.paste(image.getpixel((0, 0)), (0, 0, 40, 40))
    image.save(path)

    real = run("pack", "-j", "1", "disc", "out", "-o", "new", cwd=tmp_path)
    dry = run("pack", "--dry-run", "-j", "8", "disc", "out", "-o", "new", cwd=tmp_path)
    for result in (real, dry):
        assert result.status == 1, text(result.stderr)
        assert result.stdout == b""
        lines = problem_lines(result.stderr)
        named_once(lines, files)
        assert lines[-1] == (f"pak2bmp: {len(MISTAKES)} pictures can't be packed, and 1 file is "
                             "no picture's; nothing was written")
    # The order is that of the archives and pictures, whatever the number of jobs.
    assert dry.stderr == real.stderr
    assert not (tmp_path / "new").exists()


def test_every_archive_over_its_limits_is_named_beside_the_pictures(tmp_path, extracted):
    out = copy_extract(tmp_path, extracted)
    # A TELOPCG item longer than an item can be; a PORT bundle longer than a bundle can be, its
    # items each short enough; and a picture that can't be packed at all.
    noise(400, 300, 1).save(file_of(out, "TELOP000"))
    for k in range(6):
        noise(300, 300, 30 + k).save(file_of(out, f"PORT0{k}"))
    with_alpha(file_of(out, "BGCG002"))
    for options in ([], ["--dry-run"]):
        result = run("pack", "--allow-resize", *options, "disc", "out", "-o", "new",
                     cwd=tmp_path)
        assert result.status == 1, text(result.stderr)
        assert result.stdout == b""
        lines = problem_lines(result.stderr)
        assert len(lines) == 4, lines
        assert re.fullmatch(r"pak2bmp: 'out/BGCG/BGCG002\.png': the pixel at 3, 2 is not fully "
                            r"opaque .*", lines[0]), lines
        assert re.fullmatch(r"pak2bmp: PORT/PORT0\d: its bundle would be \d+ bytes long, more "
                            r"than a bundle can be \(491,520 bytes\)", lines[1]), lines
        assert re.fullmatch(r"pak2bmp: TELOPCG/TELOP000: its record of \d+ bytes is longer "
                            r"than a bundle item can be \(114,688 bytes\)", lines[2]), lines
        assert lines[3] == "pak2bmp: 1 picture and 2 archives can't be packed; nothing was written"
        assert not (tmp_path / "new").exists()


def test_every_file_too_large_for_its_place_in_the_image_is_named(tmp_path, images):
    """A dry run checks the fit too, and fails as the real run does."""
    out = copy_images(tmp_path, images, "iso")
    for stem, seed in (("BGCG000", 3), ("Ev_01", 5)):
        noise(*Image.open(file_of(out, stem)).size, seed).save(file_of(out, stem))
    before = sorted(p.name for p in tmp_path.iterdir())
    results = [run("pack", *options, "disc.iso", "out", "--image", "new.iso", cwd=tmp_path)
               for options in ([], ["--dry-run"])]
    for result in results:
        assert result.status == 1, text(result.stderr)
        assert result.stdout == b""
        lines = problem_lines(result.stderr)
        assert len(lines) == 3, lines
        for line, archive in zip(lines, ("BGCG.PAK", "SSCG.PAK")):
            assert re.fullmatch(rf"pak2bmp: cannot write the new image 'new\.iso': "
                                rf"{re.escape(archive)} needs \d+ more sectors?; --relocate "
                                r"would move it from sector [\d,]+ to [\d,]+", line), lines
        assert lines[2] == "pak2bmp: 2 archives can't be packed; nothing was written"
    assert results[0].stderr == results[1].stderr
    assert sorted(p.name for p in tmp_path.iterdir()) == before
