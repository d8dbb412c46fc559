"""Text from outside the program in the messages of extract, list and pack, end to end: a name
on a disc (SSCG's directory), in a disc image (a cue sheet, an ISO folder), in a manifest (a
stem) or in PICTURES (a file) with control characters in it is shown with them escaped
("\\x1b"), so that it never reaches the terminal as a control code; the JSON output keeps the
exact name."""

import json
import re
import shutil
import struct
import subprocess

import pytest
from PIL import Image

from conftest import RUN_TIMEOUT, WINDOWS
from extract_support import manifest_of, run, text
from walkers_disc import SECTOR, sample, sscg_archive

__all__ = ["sample"]  # the fixture

# Every control character but the line end, which the messages end with; off a terminal there is
# no progress line, so no carriage return either.
CONTROL = re.compile("[\x00-\x09\x0b-\x1f\x7f\x80-\x9f]")
TITLE_SEQUENCE = "TELOP\x1b]0;pwned\x07\x1b[2J"  # sets the window's title, clears the screen
TITLE_SHOWN = "TELOP\\x1b]0;pwned\\x07\\x1b[2J"


def printed(result) -> tuple[str, str]:
    """Standard output and standard error, checked to hold no control character."""
    out, err = text(result.stdout), text(result.stderr)
    assert not CONTROL.search(out), repr(out)
    assert not CONTROL.search(err), repr(err)
    return out, err


@pytest.fixture
def sscg_disc(tmp_path, sample):
    """The sample disc whose SSCG holds a picture named with a delete character (kept in its
    file name), one with an escape sequence (whose control characters its file name turns into
    "_") and one of the same name as the first whose record is cut to nothing (skipped)."""
    record, _ = sample.range_record("BGCG", 3)
    disc = sample.copy_to(tmp_path / "disc")
    (disc / "SSCG.PAK").write_bytes(sscg_archive([
        (b"T\x7f.PIC", record, None),
        (b"A\x1b[2J\x07", record, None),
        (b"C\x7f\x1b.PIC", record, 0),
    ]))
    return tmp_path


def test_list_shows_sscg_names_escaped_and_its_json_keeps_them(sscg_disc):
    result = run("list", "--only", "sscg", "disc", cwd=sscg_disc)
    out, err = printed(result)
    assert result.status == 0, err
    names = [line.split("  ")[1] for line in out.splitlines()]
    assert names == ["T\\x7f", "A_[2J_", "C\\x7f_"]

    listed = run("list", "--json", "--only", "sscg", "disc", cwd=sscg_disc)
    assert listed.status == 0
    stems = [p["stem"] for p in json.loads(text(listed.stdout))["archives"][0]["pictures"]]
    assert stems == ["T\x7f", "A_[2J_", "C\x7f_"]


def test_extract_shows_a_skipped_sscg_name_escaped_and_writes_it_exactly(sscg_disc):
    result = run("extract", "-o", "out", "--only", "sscg", "disc", cwd=sscg_disc)
    _, err = printed(result)
    assert result.status == 1
    assert "SSCG/C\\x7f_: skipped (" in err.splitlines()[0]
    assert (sscg_disc / "out" / "SSCG" / "T\x7f.png").is_file()
    assert [p["stem"] for p in manifest_of(sscg_disc / "out")["archives"][0]["pictures"]] == [
        "T\x7f", "A_[2J_", "C\x7f_"]


@pytest.fixture
def telop_extract(tmp_path, sample):
    """The sample disc and its TELOPCG pictures, extracted, with TELOP000 redrawn in part."""
    sample.copy_to(tmp_path / "disc")
    done = run("extract", "-q", "--no-gallery", "--only", "telopcg", "-o", "out", "disc",
               cwd=tmp_path)
    assert done.status == 0, text(done.stderr)
    path = tmp_path / "out" / "TELOPCG" / "TELOP000.png"
    image = Image.open(path).convert("RGB")
    for x in range(min(8, image.width)):
        image.putpixel((x, image.height // 2), image.getpixel((0, 0)))
    image.save(path)
    return tmp_path


def test_pack_shows_a_manifest_stem_escaped(telop_extract):
    manifest_path = telop_extract / "out" / "manifest.json"
    manifest = json.loads(manifest_path.read_text(encoding="utf-8"))
    picture = manifest["archives"][0]["pictures"][0]
    assert picture["stem"] == "TELOP000"
    picture["stem"] = TITLE_SEQUENCE
    manifest_path.write_text(json.dumps(manifest), encoding="utf-8")

    result = run("pack", "disc", "out", "-o", "new", cwd=telop_extract)
    out, err = printed(result)
    assert result.status == 0, err
    assert out.startswith(f"TELOPCG/{TITLE_SHOWN}: "), out


@pytest.mark.skipif(WINDOWS, reason="Windows file names can't hold control characters")
def test_pack_shows_a_file_name_found_in_pictures_escaped(telop_extract):
    (telop_extract / "out" / "TELOPCG" / "x\x1b[2J.png").write_bytes(b"")
    result = run("pack", "--dry-run", "--ignore-unknown", "disc", "out", "-o", "new",
                 cwd=telop_extract)
    _, err = printed(result)
    assert result.status == 0, err
    assert err == ("pak2bmp: 'out/TELOPCG/x\\x1b[2J.png' is no picture's file (the nearest name "
                   "is TELOPCG/TELOP000); ignored\n")


@pytest.mark.parametrize("command", [["list"], ["extract", "-o", "out"]])
def test_a_cue_sheet_is_shown_escaped(tmp_path, command):
    (tmp_path / "game.bin").write_bytes(bytes(SECTOR))
    (tmp_path / "game.cue").write_bytes(
        b'FILE "game.bin" BINARY\n  TRACK 01 MODE\x1b[2J\x07\n    INDEX 01 00:00:00\n')
    result = run(*command, "game.cue", cwd=tmp_path)
    _, err = printed(result)
    assert result.status == 1
    assert err == ("pak2bmp: 'game.cue' is not a disc image this tool can read: track 1 of the "
                   "cue sheet is MODE\\x1b[2J\\x07, which this tool can't read\n")


def iso_folder_record(iso: bytes, extent: int, size: int, name: bytes) -> int:
    """Where the directory record of the folder `name` lies in the folder at `extent`."""
    for start in range(extent * SECTOR, extent * SECTOR + size, SECTOR):
        at = start
        while at < start + SECTOR and iso[at] != 0:
            if iso[at + 33 : at + 33 + iso[at + 32]] == name:
                return at
            at += iso[at]
    raise KeyError(name)


def test_pack_shows_an_iso_folder_name_escaped(tmp_path, sample):
    """The archives lie in a folder whose name the ISO's bytes give an escape sequence; an
    archive that is not the one extracted is named with its path in the image."""
    tree = tmp_path / "tree" / "game"
    tree.mkdir(parents=True)
    for f in sample.disc.iterdir():
        shutil.copy2(f, tree / f.name.lower())
    subprocess.run(["xorriso", "-as", "mkisofs", "-allow-lowercase", "-o",
                    str(tmp_path / "plain.iso"), str(tmp_path / "tree")],
                   check=True, capture_output=True, timeout=RUN_TIMEOUT)
    iso = bytearray((tmp_path / "plain.iso").read_bytes())
    root = 16 * SECTOR + 156
    at = iso_folder_record(iso, struct.unpack_from("<I", iso, root + 2)[0],
                           struct.unpack_from("<I", iso, root + 10)[0], b"game")
    iso[at + 33 : at + 37] = b"g\x1b[J"
    (tmp_path / "disc.iso").write_bytes(bytes(iso))

    done = run("extract", "-q", "--no-gallery", "--only", "telopcg", "-o", "out", "disc.iso",
               cwd=tmp_path)
    assert done.status == 0, text(done.stderr)
    archive = manifest_of(tmp_path / "out")["archives"][0]
    assert archive["path"] == "disc.iso:/g\x1b[J/telopcg.pak"  # the JSON keeps it exact
    picture = archive["pictures"][0]
    iso[archive["image"]["extent_sector"] * SECTOR + picture["offset"] + 40] ^= 0xFF
    (tmp_path / "disc.iso").write_bytes(bytes(iso))

    result = run("pack", "disc.iso", "out", "-o", "new", cwd=tmp_path)
    _, err = printed(result)
    assert result.status == 1
    assert err.startswith("pak2bmp: 'disc.iso:/g\\x1b[J/telopcg.pak' is not the archive that "), err
