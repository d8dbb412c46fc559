"""Shared pieces of the end-to-end tests of `extract`, `list` and the gallery.

`classic_run` (a session fixture) converts every archive of the sample disc with the classic
command line, once per mode, so that the tests can hold the new commands' files against the
classic bitmaps. The other helpers run the commands in a test's folder and read what they wrote.
Paths given to the tool are relative to that folder, so that the Windows build under Wine gets
the same command lines.
"""

import json
import re
import shutil
import subprocess
import sys
import zlib
from pathlib import Path

import pytest

from conftest import EXE, RUNNER, RUN_TIMEOUT, WINDOWS, Result
from walkers_disc import CATEGORIES

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from bmp_reader import read_image  # noqa: E402

def hint(command: str = "") -> str:
    """The last line of a usage error: the way to the command's own help, or to the overview."""
    return f"Run 'pak2bmp help{' ' + command if command else ''}' to see how to use it."
EXTENSIONS = {"png": ".png", "bmp": ".bmp"}


def run(*args, cwd, env=None, stderr=None) -> Result:
    """The tool (the build's own file; the new commands write nowhere near it) in `cwd`."""
    done = subprocess.run(
        [*RUNNER, EXE, *[str(a) for a in args]],
        cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
        stderr=stderr if stderr is not None else subprocess.PIPE, timeout=RUN_TIMEOUT,
    )
    return Result(done.returncode, done.stdout, done.stderr or b"")


def text(data: bytes) -> str:
    """What the new commands print: UTF-8 on every platform (Windows line ends folded)."""
    out = data.decode("utf-8")
    return out.replace("\r\n", "\n") if WINDOWS else out


def manifest_of(out: Path) -> dict:
    return json.loads((out / "manifest.json").read_text(encoding="utf-8"))


def pictures_of(manifest: dict):
    """(archive entry, picture entry) for every picture, in walk order."""
    for archive in manifest["archives"]:
        for picture in archive["pictures"]:
            yield archive, picture


def files_under(out: Path) -> set[str]:
    """Every file below `out` except the manifest and the gallery, as "/" paths."""
    return {p.relative_to(out).as_posix() for p in out.rglob("*")
            if p.is_file() and p.parent != out}


def written_files(manifest: dict) -> set[str]:
    return {p["file"] for _, p in pictures_of(manifest) if p["status"] == "written"}


def record_crc(disc_archive: Path, picture: dict) -> int:
    with open(disc_archive, "rb") as f:
        f.seek(picture["offset"])
        return zlib.crc32(f.read(picture["length"]))


def classic_name(picture: dict) -> str:
    """The classic run's file for a picture: its stem before any "~n" rename, with ".BMP"."""
    return picture.get("renamed_from", picture["stem"]) + ".BMP"


def classic_owner(manifest: dict) -> dict:
    """For each archive folder, classic file name -> the picture the classic run leaves in it
    (a later picture of the same name replaces an earlier one)."""
    owners = {}
    for archive, picture in pictures_of(manifest):
        owners.setdefault(archive["folder"], {})[classic_name(picture)] = picture
    return owners


@pytest.fixture(scope="session")
def classic_run(tmp_path_factory, sample):
    """mode ("palette" or "truecolour") -> folder holding the classic bitmaps of every
    archive of the sample disc."""
    folders = {}
    for mode, extra in (("palette", []), ("truecolour", ["x"])):
        folder = tmp_path_factory.mktemp(f"classic-{mode}")
        copy = folder / Path(EXE).name
        shutil.copy2(EXE, copy)
        for category in CATEGORIES:
            done = subprocess.run([*RUNNER, str(copy), f"{category}.PAK", *extra],
                                  cwd=sample.disc, capture_output=True, timeout=RUN_TIMEOUT)
            assert done.returncode == 0, (category, done.stdout)
        copy.unlink()
        folders[mode] = folder
    return folders


def same_pixels(new_file: Path, classic_file: Path, fmt: str) -> None:
    """The new file shows exactly the classic bitmap: same mode, size, palette and pixels."""
    new = read_image(new_file, fmt.upper())
    old = read_image(classic_file, "BMP")
    if fmt == "png":
        # IHDR: 8 bits a channel, colour type 3 (palette) or 2 (RGB); a palette's PLTE chunk
        # holds all 256 entries.
        data = new_file.read_bytes()
        assert data[24] == 8 and data[25] == (3 if old.mode == "P" else 2), new_file
        if old.mode == "P":
            assert data[33:41] == (768).to_bytes(4, "big") + b"PLTE", new_file
    assert (new.mode, new.width, new.height) == (old.mode, old.width, old.height), new_file
    if new.mode == "P":
        assert len(new.palette) == 256, new_file
        assert new.palette == old.palette, new_file
    assert new.pixels == old.pixels, new_file


SUMMARY = re.compile(r"^(\w+(?:~\d+)?): (\d+) written, (\d+) skipped, (\d+) empty of (\d+) "
                     r"in \d+\.\d\d s$")
