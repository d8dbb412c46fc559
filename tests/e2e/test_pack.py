"""`pak2bmp pack`, end to end: the sample disc extracted, some of its pictures edited with
Pillow (and saved as palette, 24-bit and 16-bit PNGs and as a BMP), packed into a new disc, and
the new disc converted again with the classic command line."""

import os
import random
import re
import shutil
import subprocess
from pathlib import Path

import pytest
from PIL import Image

from conftest import WINDOWS, system_path
from extract_support import (
    classic_owner, classic_run, manifest_of, run, same_pixels, text,
)
from walkers_disc import CATEGORIES, sample

__all__ = ["sample", "classic_run"]  # the fixtures

FIRST_BIN = "1ST.BIN"
DISC_FILES = [FIRST_BIN] + [f"{c}.PAK" for c in CATEGORIES]
PORT_CLOSING_LOW_BYTE = 0x20000 + 4453  # in 1ST.BIN
DONE = re.compile(r"^(\d+) pictures? re-encoded, (\d+) archives? rebuilt, written to new\n$")


@pytest.fixture(scope="session")
def extracted(tmp_path_factory, sample):
    """The sample disc and its extract as PNG (session-wide; tests work on copies)."""
    root = tmp_path_factory.mktemp("extracted")
    shutil.copytree(sample.disc, root / "disc")
    done = run("extract", "-q", "--no-gallery", "-o", "out", "disc", cwd=root)
    assert done.status == 0, text(done.stderr)
    return root


def copy_extract(tmp_path, extracted):
    for name in ("disc", "out"):
        shutil.copytree(extracted / name, tmp_path / name)
    return tmp_path / "out"


def pack(tmp_path, *args):
    return run("pack", "disc", "out", "-o", "new", *args, cwd=tmp_path)


def file_of(out: Path, stem: str) -> Path:
    """The picture file of a stem, from the manifest."""
    for archive in manifest_of(out)["archives"]:
        for picture in archive["pictures"]:
            if picture["stem"] == stem and picture["status"] == "written":
                return out / picture["file"]
    raise KeyError(stem)


def noise(width, height, seed, colours=256):
    """An RGB picture in which every pixel differs from its neighbour: no encoder shortens it."""
    rng = random.Random(seed)
    image = Image.new("RGB", (width, height))
    pixels, last = [], -1
    for _ in range(width * height):
        c = rng.randrange(colours)
        while c == last:
            c = rng.randrange(colours)
        last = c
        pixels.append(((c & 31) * 8, ((c >> 5) & 7) * 8, 128 + ((c >> 8) & 7) * 8))
    image.putdata(pixels)
    return image


def nothing_written(tmp_path):
    """NEW_DISC, made by the failed run, is gone again with everything written into it."""
    new = tmp_path / "new"
    assert not new.exists(), list(new.iterdir())


def classic_bitmaps(tmp_path, disc: Path, name: str) -> Path:
    """The classic run over every archive of `disc`, into a folder of its own."""
    from conftest import EXE, RUNNER
    folder = tmp_path / name
    folder.mkdir()
    copy = folder / Path(EXE).name
    shutil.copy2(EXE, copy)
    for category in CATEGORIES:
        done = subprocess.run([*RUNNER, str(copy), f"{category}.PAK"], cwd=disc,
                              capture_output=True, timeout=120)
        assert done.returncode == 0, (category, done.stdout)
    copy.unlink()
    return folder


@pytest.mark.parametrize("fmt", ["png", "bmp"])
def test_an_unchanged_extract_packs_into_a_byte_identical_disc(tmp_path, sample, fmt):
    shutil.copytree(sample.disc, tmp_path / "disc")
    assert run("extract", "-q", "--format", fmt, "-o", "out", "disc", cwd=tmp_path).status == 0
    # A missing file counts as unchanged.
    for archive in manifest_of(tmp_path / "out")["archives"]:
        for picture in archive["pictures"][::3]:
            if picture["file"]:
                (tmp_path / "out" / picture["file"]).unlink()
    result = pack(tmp_path)
    assert result.status == 0, text(result.stderr)
    assert text(result.stdout) == "0 pictures re-encoded, 0 archives rebuilt, written to new\n"
    assert result.stderr == b""
    assert sorted(p.name for p in (tmp_path / "new").iterdir()) == sorted(DISC_FILES)
    for name in DISC_FILES:
        assert (tmp_path / "new" / name).read_bytes() == (tmp_path / "disc" / name).read_bytes()


def edit_pictures(out: Path) -> dict:
    """Edits pictures of every kind through files Pillow writes; returns stem -> the RGB picture
    each must show now (at 5 bits a channel, as the classic run writes it)."""
    edited = {}

    # Redrawn within its colours, saved as a palette PNG again.
    path = file_of(out, "BGCG000")
    image = Image.open(path)
    assert image.mode == "P"
    corner = image.getpixel((image.width - 1, image.height - 1))
    image.paste(corner, (20, 20, 200, 60))
    image.save(path)
    edited["BGCG000"] = image.convert("RGB")

    # New colours, as a 24-bit PNG.
    path = file_of(out, "BGCG001")
    image = Image.open(path).convert("RGB")
    for x in range(image.width):
        image.putpixel((x, 5), (x % 32 * 8, 248, 0))
    image.save(path)
    edited["BGCG001"] = image

    # Grown past its sectors, as a 16-bit grey PNG (read at 8 bits: v * 257 gives v).
    path = file_of(out, "BGCG002")
    width, height = Image.open(path).size
    rng = random.Random(2)
    grey = [rng.randrange(32) * 8 for _ in range(width * height)]
    sixteen = Image.new("I;16", (width, height))
    sixteen.putdata([g * 257 for g in grey])
    sixteen.save(path)
    rgb = Image.new("RGB", (width, height))
    rgb.putdata([(g, g, g) for g in grey])
    edited["BGCG002"] = rgb

    # A BMP under the PNG's name: files are read by their content.
    path = file_of(out, "EVENT001")
    image = Image.open(path).convert("RGB")
    image.paste((0, 0, 248), (0, 0, 30, 30))
    image.save(path, format="BMP")
    edited["EVENT001"] = image

    # A bundle item that grows (TELOPCG), and every item of the PORT bundle, so that it outgrows
    # its 40 sectors and its end moves.
    for stem, seed in [("TELOP000", 3)] + [(f"PORT0{k}", 10 + k) for k in range(6)]:
        path = file_of(out, stem)
        image = noise(*Image.open(path).size, seed)
        image.save(path)
        edited[stem] = image

    # The later of two SSCG pictures of one name, which extract wrote as "~2".
    path = file_of(out, "Title~2")
    image = Image.open(path).convert("RGB")
    image.paste((0, 248, 248), (8, 8, 120, 40))
    image.save(path)
    edited["Title~2"] = image

    # An SSCG picture that grows: the record that lies first in the archive.
    path = file_of(out, "Ev_01")
    image = noise(*Image.open(path).size, 5)
    image.save(path)
    edited["Ev_01"] = image
    return edited


def test_edited_pictures_come_back_and_everything_else_stays(tmp_path, extracted, classic_run):
    out = copy_extract(tmp_path, extracted)
    edited = edit_pictures(out)
    result = pack(tmp_path)
    assert result.status == 0, text(result.stderr)
    lines = text(result.stdout).splitlines(keepends=True)
    # Every archive but CHARCG has an edited picture.
    assert DONE.match(lines[-1]).groups() == (str(len(edited)), "5"), lines[-1]
    for stem in edited:
        assert any(re.match(rf"^\w+/{stem}: \d+ colours?, record \d+ -> \d+ bytes, "
                            r"(in place|moved within its bundle|grown by \d+ sectors?)\n$", line)
                   for line in lines), stem
    assert re.search(r"^BGCG/BGCG002: .* grown by \d+ sectors\n", text(result.stdout), re.M)
    assert re.search(r"^PORT.PAK: rebuilt, 6 pictures re-encoded, \d+ sectors longer",
                     text(result.stdout), re.M)

    new = tmp_path / "new"
    # The PORT bundle's end moved to a sector whose low byte is 100, and 1ST.BIN stores it.
    assert (new / FIRST_BIN).read_bytes()[PORT_CLOSING_LOW_BYTE] == 100
    assert (tmp_path / "disc" / FIRST_BIN).read_bytes()[PORT_CLOSING_LOW_BYTE] != 100

    # The classic run on the new disc: the edited pictures, every other bitmap byte-identical.
    after = classic_bitmaps(tmp_path, new, "classic-new")
    before = classic_run["palette"]
    owners = classic_owner(manifest_of(out))
    edited_files = set()
    for folder, pictures in owners.items():
        for name, picture in pictures.items():
            if picture["stem"] in edited:
                edited_files.add(name)
                shown = Image.open(after / name).convert("RGB")
                wanted = edited[picture["stem"]].point(lambda v: min((v + 4) // 8, 31) * 8)
                assert shown.size == wanted.size, name
                assert list(shown.getdata()) == list(wanted.getdata()), name
    assert len(edited_files) == len(edited)
    for path in before.iterdir():
        if path.name not in edited_files:
            assert (after / path.name).read_bytes() == path.read_bytes(), path.name
    assert sorted(p.name for p in after.iterdir()) == sorted(p.name for p in before.iterdir())

    # list reads the new disc as the old one, picture for picture.
    old_list = run("list", "disc", cwd=tmp_path)
    new_list = run("list", "new", cwd=tmp_path)
    assert new_list.status == 0
    names = lambda r: [line.split()[:2] for line in text(r.stdout).splitlines()]
    assert names(new_list) == names(old_list)


def test_a_partial_extract_packs_its_archives_and_copies_the_others(tmp_path, sample):
    """Only BGCG and TELOPCG were extracted: their edits come back, the other archives are
    copied byte for byte."""
    shutil.copytree(sample.disc, tmp_path / "disc")
    done = run("extract", "-q", "--only", "bgcg,telopcg", "-o", "out", "disc", cwd=tmp_path)
    assert done.status == 0, text(done.stderr)
    out = tmp_path / "out"
    path = file_of(out, "TELOP000")
    grown = noise(*Image.open(path).size, 4)
    grown.save(path)
    path = file_of(out, "BGCG000")
    image = Image.open(path).convert("RGB")
    image.paste((248, 248, 0), (0, 0, 64, 16))
    image.save(path)
    result = pack(tmp_path)
    assert result.status == 0, text(result.stderr)
    assert text(result.stdout).endswith("2 pictures re-encoded, 2 archives rebuilt, written to new\n")
    for name in DISC_FILES:
        same = (tmp_path / "new" / name).read_bytes() == (tmp_path / "disc" / name).read_bytes()
        assert same == (name in ("EVENTCG.PAK", "CHARCG.PAK", "PORT.PAK", "SSCG.PAK")), name
    after = classic_bitmaps(tmp_path, tmp_path / "new", "classic-new")
    assert list(Image.open(after / "TELOP000.BMP").convert("RGB").getdata()) == \
        list(grown.point(lambda v: min((v + 4) // 8, 31) * 8).getdata())
    assert list(Image.open(after / "BGCG000.BMP").convert("RGB").getdata()) == \
        list(image.getdata())


def test_the_new_disc_does_not_depend_on_the_number_of_jobs(tmp_path, extracted):
    out = copy_extract(tmp_path, extracted)
    for k, stem in enumerate(["BGCG003", "BGCG004", "BGCG005", "CHAR001", "TELOP001"]):
        path = file_of(out, stem)
        noise(*Image.open(path).size, 20 + k).save(path)
    one = run("pack", "-j", "1", "disc", "out", "-o", "one", cwd=tmp_path)
    eight = run("pack", "disc", "out", "--jobs", "8", "-o", "eight", cwd=tmp_path)
    assert one.status == eight.status == 0
    assert text(one.stdout).replace(" one\n", "\n") == text(eight.stdout).replace(" eight\n", "\n")
    for name in DISC_FILES:
        assert (tmp_path / "one" / name).read_bytes() == (tmp_path / "eight" / name).read_bytes()


def test_a_dry_run_reports_and_writes_nothing(tmp_path, extracted):
    out = copy_extract(tmp_path, extracted)
    path = file_of(out, "TELOP000")
    noise(*Image.open(path).size, 1).save(path)
    result = pack(tmp_path, "--dry-run")
    assert result.status == 0, text(result.stderr)
    assert text(result.stdout).endswith(
        "1 picture re-encoded, 1 archive rebuilt, nothing written (dry run: would go to new)\n")
    assert "TELOPCG/TELOP000: " in text(result.stdout)
    assert not (tmp_path / "new").exists()


def test_a_picture_file_the_manifest_does_not_know_is_refused_with_the_nearest_name(tmp_path,
                                                                                  extracted):
    # ... told in the same run as what else can't be packed.
    out = copy_extract(tmp_path, extracted)
    Image.new("RGB", (4, 4)).save(out / "BGCG" / "BGCG01.png")
    (out / "BGCG" / "notes.txt").write_text("passed over")
    transparent(Image.open(file_of(out, "TELOP001"))).save(file_of(out, "TELOP001"))
    result = pack(tmp_path)
    assert result.status == 1
    assert re.fullmatch(r"pak2bmp: 'out[/\\]BGCG[/\\]BGCG01\.png' is no picture's file \(the nearest "
                        r"name is BGCG/BGCG001\); rename it or move it away, or pack with "
                        r"--ignore-unknown\n"
                        r"pak2bmp: 'out[/\\]TELOPCG[/\\]TELOP001\.png': the pixel at 7, 3 is not fully "
                        r"opaque .*\n"
                        r"pak2bmp: 1 picture can't be packed, and 1 file is no picture's; nothing "
                        r"was written\n",
                        text(result.stderr)), text(result.stderr)
    nothing_written(tmp_path)


def replace_with(stem, make, save_as=None):
    def edit(out):
        path = file_of(out, stem)
        image = make(Image.open(path))
        image.save(path, format=save_as)
    return edit


def transparent(image):
    image = image.convert("RGBA")
    image.putpixel((7, 3), (0, 0, 0, 0))
    return image


# After every picture or archive that can't be packed: how many there were.
ONE_PICTURE = r"\npak2bmp: 1 picture can't be packed; nothing was written"
ONE_ARCHIVE = r"\npak2bmp: 1 archive can't be packed; nothing was written"

ERRORS = {
    "more than 256 colours": (
        replace_with("BGCG001", lambda im: noise(*im.size, 1, colours=300)), [],
        r"pak2bmp: 'out[/\\]BGCG[/\\]BGCG001\.png': 300 colours at the game's 5 bits a channel, "
        r"more than a picture can hold; reduce it to at most 256 colours, or pack with "
        r"--reduce-colours" + ONE_PICTURE),
    "transparency": (
        replace_with("BGCG001", transparent), [],
        r"pak2bmp: 'out[/\\]BGCG[/\\]BGCG001\.png': the pixel at 7, 3 is not fully opaque \(the "
        r"pictures have no transparency\)" + ONE_PICTURE),
    "a changed size": (
        replace_with("BGCG000", lambda im: im.resize((im.width + 1, im.height))), [],
        r"pak2bmp: 'out[/\\]BGCG[/\\]BGCG000\.png': 641 × 240 pixels, but the original is 640 × 240 "
        r"\(the game shows it at that size; --allow-resize takes it anyway\)" + ONE_PICTURE),
    "too many pixels": (
        replace_with("BGCG001", lambda im: noise(500, 312, 1)), ["--allow-resize"],
        r"pak2bmp: 'out[/\\]BGCG[/\\]BGCG001\.png': 500 × 312 pixels; a picture has fewer than "
        r"155,648 pixels and at most 65,535 a side" + ONE_PICTURE),
    "an item over 114,688 bytes": (
        replace_with("TELOP000", lambda im: noise(400, 300, 1)), ["--allow-resize"],
        r"pak2bmp: TELOPCG/TELOP000: its record of \d+ bytes is longer than a bundle item can "
        r"be \(114,688 bytes\)" + ONE_ARCHIVE),
    "a file that is not a picture": (
        lambda out: file_of(out, "BGCG003").write_bytes(b"not a picture at all"), [],
        r"pak2bmp: cannot read 'out[/\\]BGCG[/\\]BGCG003\.png': not a PNG or BMP picture"
        + ONE_PICTURE),
    "a damaged manifest": (
        lambda out: (out / "manifest.json").write_bytes((out / "manifest.json").read_bytes()[:200]),
        [], r"pak2bmp: 'out[/\\]manifest\.json' is not a manifest of extract: .+"),
    "a manifest of 100 GB (sparse), refused before it is read": (
        lambda out: os.truncate(out / "manifest.json", 100 << 30), [],
        r"pak2bmp: 'out[/\\]manifest\.json' is not a manifest of extract: it is larger than 64 MB, "
        r"which no manifest is"),
    "a manifest nested a million deep under a key of no meaning": (
        lambda out: (out / "manifest.json").write_bytes(
            b'{"extra": ' + b"[" * 1_000_000 + b"]" * 1_000_000 + b", "
            + (out / "manifest.json").read_bytes()[1:]),
        [], r"pak2bmp: 'out[/\\]manifest\.json' is not a manifest of extract: it nests arrays and "
        r"objects more than 16 deep, which no manifest does"),
}


@pytest.mark.parametrize("case", ERRORS)
def test_errors_name_the_file_and_leave_nothing(tmp_path, extracted, case):
    edit, options, message = ERRORS[case]
    out = copy_extract(tmp_path, extracted)
    edit(out)
    result = pack(tmp_path, *options)
    assert result.status == 1
    assert re.fullmatch(message + "\n", text(result.stderr)), text(result.stderr)
    assert result.stdout == b""
    nothing_written(tmp_path)


def test_the_output_may_not_be_the_disc(tmp_path, extracted):
    copy_extract(tmp_path, extracted)
    before = {n: (tmp_path / "disc" / n).read_bytes() for n in DISC_FILES}
    result = run("pack", "disc", "out", "-o", "disc", cwd=tmp_path)
    assert result.status == 1
    assert text(result.stderr) == ("pak2bmp: the output folder 'disc' is the disc folder itself; "
                                   "choose another with -o\n")
    assert sorted(p.name for p in (tmp_path / "disc").iterdir()) == sorted(DISC_FILES)
    assert {n: (tmp_path / "disc" / n).read_bytes() for n in DISC_FILES} == before


def test_a_disc_other_than_the_one_extracted_is_refused(tmp_path, extracted):
    out = copy_extract(tmp_path, extracted)
    picture = next(p for p in manifest_of(out)["archives"][0]["pictures"] if p["stem"] == "BGCG005")
    archive = tmp_path / "disc" / "BGCG.PAK"
    data = bytearray(archive.read_bytes())
    data[picture["offset"] + 600] ^= 0xFF  # inside the record of a picture whose file is there
    archive.write_bytes(bytes(data))
    result = pack(tmp_path)
    assert result.status == 1
    assert re.fullmatch(r"pak2bmp: 'disc[/\\]BGCG\.PAK' is not the archive that "
                        r"'out[/\\]manifest\.json' was made from\n", text(result.stderr)), \
        text(result.stderr)
    nothing_written(tmp_path)


def test_a_failed_run_leaves_a_new_disc_folder_that_was_there_as_it_was(tmp_path, extracted):
    # The archives are copied into NEW_DISC while the pictures are checked; a refused picture
    # takes every one of those copies away again, and a folder that was there stays.
    out = copy_extract(tmp_path, extracted)
    noise(*Image.open(file_of(out, "BGCG005")).size, 1, colours=300).save(file_of(out, "BGCG005"))
    new = tmp_path / "new"
    new.mkdir()
    (new / "notes.txt").write_bytes(b"mine")
    result = pack(tmp_path)
    assert result.status == 1
    assert "more than a picture can hold" in text(result.stderr)
    assert [p.name for p in new.iterdir()] == ["notes.txt"]
    assert (new / "notes.txt").read_bytes() == b"mine"


def test_a_half_width_extract_cannot_be_packed(tmp_path, sample):
    shutil.copytree(sample.disc, tmp_path / "disc")
    extracted = run("extract", "-q", "-x", "--only", "sscg", "-o", "out", "disc", cwd=tmp_path)
    assert extracted.status == 0
    result = pack(tmp_path)
    assert result.status == 1
    assert "was extracted in the half-width mode" in text(result.stderr)
    nothing_written(tmp_path)


@pytest.mark.parametrize("args", [["help", "pack"], ["pack", "--help"], ["pack", "-h"]],
                         ids=lambda a: " ".join(a))
def test_help_shows_the_pack_options_and_the_classic_form(tmp_path, args):
    result = run(*args, cwd=tmp_path)
    assert result.status == 0
    out = text(result.stdout)
    assert "pak2bmp pack [OPTIONS] DISC PICTURES... -o NEW_DISC" in out
    assert "pak2bmp pack [OPTIONS] DISC_IMAGE PICTURES... --image NEW_IMAGE [-o NEW_DISC]" in out
    assert "--ignore-unknown" in out
    assert "--allow-resize" in out and "--dry-run" in out and "pak2bmp ARCHIVE [x]" in out
    # how colours are counted, and what a grown picture does to the archive and to an image
    words = " ".join(out.split())
    assert "Colours are counted as the game keeps them, at 5 bits a channel" in words
    assert "every edited record takes exactly the sectors it needs" in words
    assert "takes the free sectors after it" in words
    assert "where --relocate would move it" in words


def _mount(folder: Path, options: str) -> bool:
    folder.mkdir(parents=True, exist_ok=True)
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", str(folder)],
                          capture_output=True)
    return done.returncode == 0


def test_a_full_file_system_leaves_nothing_under_a_final_name(tmp_path, extracted):
    out = copy_extract(tmp_path, extracted)
    path = file_of(out, "TELOP000")
    noise(*Image.open(path).size, 1).save(path)
    new = tmp_path / "new"
    # Room for 1ST.BIN and a few archives, not for all of them.
    if WINDOWS or os.geteuid() != 0 or not _mount(new, "size=1500k"):
        pytest.skip("mounting a small file system is not allowed here")
    try:
        result = pack(tmp_path)
        assert result.status == 1
        assert re.fullmatch(r"pak2bmp: cannot write 'new[/\\]\w+\.(PAK|BIN)': no space left on "
                            r"device\n", text(result.stderr)), text(result.stderr)
        assert result.stdout == b""
        assert list(new.iterdir()) == []
    finally:
        subprocess.run(["umount", str(new)], check=True)


def test_paths_longer_than_260_characters(tmp_path, extracted):
    # DISC, PICTURES and NEW_DISC all that deep, given as absolute paths (on Windows past the
    # classic limit, which only the \\?\ form of the system's calls gets through).
    deep = tmp_path
    while len(str(deep)) <= 300:
        deep = deep / "a-folder-of-some-depth-0123456789"
    out = copy_extract(deep, extracted)
    edit_pictures(out)
    sep = "\\" if WINDOWS else "/"
    root = system_path(tmp_path)  # (winepath itself stops at 260 characters)

    def spelled(path: Path) -> str:
        return sep.join([root, *path.relative_to(tmp_path).parts])

    disc, new = spelled(deep / "disc"), spelled(deep / "new")
    assert len(disc) > 300
    result = run("pack", disc, spelled(out), "-o", new, cwd=tmp_path)
    assert result.status == 0, text(result.stderr)
    assert sorted(p.name for p in (deep / "new").iterdir()) == sorted(DISC_FILES)
    assert (deep / "new" / "BGCG.PAK").read_bytes() != (deep / "disc" / "BGCG.PAK").read_bytes()

    # The disc folder again, spelled another way.
    before = {n: (deep / "disc" / n).read_bytes() for n in DISC_FILES}
    for output in (disc + sep + ".", new + sep + ".." + sep + "disc"):
        result = run("pack", disc, spelled(out), "-o", output, cwd=tmp_path)
        assert result.status == 1, output
        assert text(result.stderr) == (f"pak2bmp: the output folder '{output}' is the disc "
                                       "folder itself; choose another with -o\n")
    assert {n: (deep / "disc" / n).read_bytes() for n in DISC_FILES} == before
