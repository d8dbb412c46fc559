"""`pak2bmp pack` on a PICTURES folder from someone else: it reads only what lies inside the
folder, only regular files, only as much as a picture (or 1ST.BIN) can be, and no picture that
claims more than its bytes hold. Each case is one small crafted input; each is refused with one
line that names the file and says why (for a picture file, then the count of pictures that
can't be packed), and nothing is written."""

import json
import os
import re
import shutil
import struct
import zlib
from pathlib import Path

import pytest
from PIL import Image

from conftest import WINDOWS
from extract_support import manifest_of, run, text
from test_pack import extracted
from walkers_disc import sample

__all__ = ["sample", "extracted"]  # the fixtures

SEP = r"[/\\]"
HUNDRED_GB = 100 << 30


def refused(what: str, value: str, why: str) -> str:
    """The line that refuses a path of the manifest, as a pattern."""
    quoted = re.escape(f"'{value}'")
    return (f"pak2bmp: 'out{SEP}manifest\\.json' names the {what} {quoted}, which "
            f"{re.escape(why)}; only what lies inside 'out' is read")


def picture(out: Path, stem: str) -> dict:
    for archive in manifest_of(out)["archives"]:
        for p in archive["pictures"]:
            if p["stem"] == stem:
                return p
    raise KeyError(stem)


def file_of(out: Path, stem: str) -> Path:
    return out / picture(out, stem)["file"]


def edit_manifest(edit):
    def apply(root: Path):
        path = root / "out" / "manifest.json"
        manifest = json.loads(path.read_text(encoding="utf-8"))
        edit(manifest)
        path.write_text(json.dumps(manifest), encoding="utf-8")
    return apply


def set_file(stem: str, value: str):
    def edit(manifest):
        for archive in manifest["archives"]:
            for p in archive["pictures"]:
                if p["stem"] == stem:
                    p["file"] = value
    return edit_manifest(edit)


def set_folder(name: str, value: str):
    def edit(manifest):
        for archive in manifest["archives"]:
            if archive["name"] == name:
                archive["folder"] = value
    return edit_manifest(edit)


def chunk(kind: bytes, data: bytes) -> bytes:
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data)))


def png_of(width: int, height: int, bit_depth: int, colour_type: int, stream: bytes) -> bytes:
    header = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", stream) +
            chunk(b"IEND", b""))


def pixels_then_zeros(root: Path):
    """The picture's own pixels as an RGB PNG, and then 4 MiB of zeros in the same zlib stream
    (4 KB of it): the file is the size of the picture, its pixels inflate to far more."""
    path = file_of(root / "out", "BGCG000")
    image = Image.open(path).convert("RGB")
    rows = b"".join(b"\0" + image.tobytes()[y * image.width * 3:(y + 1) * image.width * 3]
                    for y in range(image.height))
    path.write_bytes(png_of(image.width, image.height, 8, 2,
                            zlib.compress(rows + bytes(4 << 20), 9)))


def huge_header(root: Path):
    """A PNG that claims 3,999 x 4,000 pixels of 16-bit RGBA, with one row's worth of zlib."""
    row = b"\0" + bytes(3999 * 8)
    file_of(root / "out", "BGCG000").write_bytes(png_of(3999, 4000, 16, 6, zlib.compress(row)))


def bmp_cut_to_a_third(root: Path):
    path = file_of(root / "out", "BGCG000")
    Image.open(path).save(path, format="BMP")
    data = path.read_bytes()
    path.write_bytes(data[:len(data) // 3])


def sparse(path: Path, size: int):
    path.unlink()
    with open(path, "wb") as f:
        f.truncate(size)


def link(path: Path, target):
    path.unlink()
    os.symlink(target, path)


def outside_link(root: Path):
    (root / "secret.png").write_bytes(file_of(root / "out", "TELOP000").read_bytes())
    link(file_of(root / "out", "TELOP000"), root / "secret.png")


def outside_folder_link(root: Path):
    shutil.move(root / "out" / "TELOPCG", root / "elsewhere")
    os.symlink(root / "elsewhere", root / "out" / "TELOPCG")


def fifo(root: Path):
    path = file_of(root / "out", "BGCG000")
    path.unlink()
    os.mkfifo(path)  # no writer ever comes: a run that opened it for a blocking read would hang


def folder(root: Path):
    path = file_of(root / "out", "BGCG000")
    path.unlink()
    path.mkdir()


BGCG000 = f"'out{SEP}BGCG{SEP}BGCG000\\.png'"
# After a picture file that can't be packed: how many there were.
ONE_PICTURE = "\npak2bmp: 1 picture can't be packed; nothing was written"

# case: (what is done to the extract, the one line on standard error, POSIX only)
CASES = {
    # Paths of the manifest that lead out of PICTURES.
    "a file up out of PICTURES": (
        set_file("BGCG000", "../secret.png"),
        refused("file", '../secret.png', "goes up out of its folder with '..'"), False),
    "a folder up out of PICTURES": (
        set_folder("BGCG", "../../../../root"),
        refused("folder", '../../../../root', "goes up out of its folder with '..'"), False),
    "an absolute file": (
        set_file("BGCG000", "/etc/passwd"),
        refused("file", '/etc/passwd', 'is an absolute path'), False),
    "a file on a drive": (
        set_file("BGCG000", "C:/windows/win.ini"),
        refused("file", 'C:/windows/win.ini', 'names a drive'), False),
    "a file relative to a drive": (
        set_file("BGCG000", "C:secret.png"),
        refused("file", 'C:secret.png', 'names a drive'), False),
    "a UNC folder": (
        set_folder("BGCG", "\\\\server\\share"),
        refused("folder", '\\\\server\\share', 'is an absolute path'), False),
    "a Windows path up out of PICTURES": (
        set_file("BGCG000", "BGCG\\..\\..\\secret.png"),
        refused("file", "BGCG\\..\\..\\secret.png",
                "holds '\\' or ':', which Windows takes for part of a path"), False),
    "a device name": (
        set_file("BGCG000", "BGCG/NUL.png"),
        refused("file", 'BGCG/NUL.png', 'names a device on Windows'), False),
    "a device name as a folder": (
        set_folder("BGCG", "com1"),
        refused("folder", 'com1', 'names a device on Windows'), False),
    # Links that leave it (Wine shows a POSIX link as the file it leads to).
    "a picture that is a link out of PICTURES": (
        outside_link,
        f"pak2bmp: 'out{SEP}TELOPCG{SEP}TELOP000\\.png' leads through a link to '.*secret\\.png', "
        "outside 'out'; only what lies inside it is read" + ONE_PICTURE, True),
    "a picture folder that is a link out of PICTURES": (
        outside_folder_link,
        f"pak2bmp: 'out{SEP}TELOPCG' leads through a link to '.*elsewhere', outside 'out'; only "
        "what lies inside it is read", True),
    # Pictures that are no regular file.
    "a FIFO": (fifo, f"pak2bmp: cannot read {BGCG000}: it is not a regular file \\(a FIFO or a "
                     "device\\)" + ONE_PICTURE, True),
    "a folder": (folder, f"pak2bmp: cannot read {BGCG000}: it is a folder" + ONE_PICTURE, False),
    "a link to nothing": (
        lambda root: link(file_of(root / "out", "BGCG000"), root / "gone.png"),
        f"pak2bmp: cannot read {BGCG000}: it is a link to nothing" + ONE_PICTURE, True),
    # Sizes.
    "a 100 GB picture": (
        lambda root: sparse(file_of(root / "out", "BGCG000"), HUNDRED_GB),
        f"pak2bmp: {BGCG000} is {HUNDRED_GB} bytes, more than a picture file can be \\(4194304 "
        "bytes\\); nothing of it was read" + ONE_PICTURE, False),
    "a 100 GB 1ST.BIN": (
        lambda root: sparse(root / "disc" / "1ST.BIN", HUNDRED_GB),
        f"pak2bmp: 'disc{SEP}1ST\\.BIN' is {HUNDRED_GB} bytes, more than a 1ST\\.BIN can be "
        "\\(16777216 bytes\\); nothing of it was read", False),
    # Pictures that claim more than their bytes hold.
    "a PNG whose pixels go on past its size": (
        pixels_then_zeros,
        f"pak2bmp: cannot read {BGCG000}: its compressed pixels go on past the size its header "
        "gives" + ONE_PICTURE, False),
    "a PNG header of 16 million pixels": (
        huge_header,
        f"pak2bmp: {BGCG000}: 3999 × 4000 pixels; a picture has fewer than 155,648 pixels and at "
        "most 65,535 a side" + ONE_PICTURE, False),
    "a BMP cut to a third": (
        bmp_cut_to_a_third,
        f"pak2bmp: cannot read {BGCG000}: the file ends early \\(is it cut short\\?\\)" + ONE_PICTURE,
        False),
}


def copy_extract(root: Path, extracted: Path):
    for name in ("disc", "out"):
        shutil.copytree(extracted / name, root / name, symlinks=True)


@pytest.mark.parametrize("case", CASES)
def test_what_was_not_given_is_refused_and_nothing_is_written(tmp_path, extracted, case):
    make, message, posix_only = CASES[case]
    if posix_only and WINDOWS:
        pytest.skip("Wine shows POSIX links and FIFOs as the files they lead to")
    copy_extract(tmp_path, extracted)
    make(tmp_path)
    result = run("pack", "disc", "out", "-o", "new", cwd=tmp_path)
    assert result.status == 1, text(result.stderr)
    assert re.fullmatch(message + "\n", text(result.stderr)), text(result.stderr)
    assert result.stdout == b""
    assert not (tmp_path / "new").exists(), list((tmp_path / "new").iterdir())


@pytest.mark.skipif(WINDOWS, reason="Wine shows POSIX links as the files they lead to")
def test_a_link_that_stays_inside_pictures_is_followed(tmp_path, extracted):
    copy_extract(tmp_path, extracted)
    path = file_of(tmp_path / "out", "BGCG000")
    (tmp_path / "out" / "kept").mkdir()
    (tmp_path / "out" / "kept" / "BGCG000.png").write_bytes(b"not a picture at all")
    link(path, Path("..") / "kept" / "BGCG000.png")
    result = run("pack", "disc", "out", "-o", "new", cwd=tmp_path)
    # The file it leads to is read: what it holds is what is refused.
    assert result.status == 1
    assert re.fullmatch(f"pak2bmp: cannot read {BGCG000}: not a PNG or BMP picture{ONE_PICTURE}\n",
                        text(result.stderr)), text(result.stderr)

    link(path, Path("..") / "kept" / "BGCG000.png")
    (tmp_path / "out" / "kept" / "BGCG000.png").unlink()
    shutil.copy(file_of(extracted / "out", "BGCG000"), tmp_path / "out" / "kept" / "BGCG000.png")
    result = run("pack", "disc", "out", "-o", "new", cwd=tmp_path)
    assert result.status == 0, text(result.stderr)
    assert text(result.stdout) == "0 pictures re-encoded, 0 archives rebuilt, written to new\n"


def later_fifo(root: Path):
    (root / "b" / "BGCG").mkdir(parents=True)
    os.mkfifo(root / "b" / "BGCG" / "BGCG000.png")


def later_link_out(root: Path):
    (root / "b" / "TELOPCG").mkdir(parents=True)
    (root / "secret.png").write_bytes(file_of(root / "out", "TELOP000").read_bytes())
    os.symlink(root / "secret.png", root / "b" / "TELOPCG" / "TELOP000.PNG")


def later_folder_link_out(root: Path):
    (root / "b").mkdir()
    shutil.copytree(root / "out" / "TELOPCG", root / "elsewhere")
    os.symlink(root / "elsewhere", root / "b" / "TELOPCG")


# A later folder of edits is held to the same rules: (what is done, the line on standard error).
LATER_CASES = {
    "a FIFO": (later_fifo, f"pak2bmp: cannot read 'b{SEP}BGCG{SEP}BGCG000\\.png': it is not a "
                           "regular file \\(a FIFO or a device\\)" + ONE_PICTURE),
    "a picture that is a link out of it": (
        later_link_out,
        f"pak2bmp: 'b{SEP}TELOPCG{SEP}TELOP000\\.PNG' leads through a link to '.*secret\\.png', "
        "outside 'b'; only what lies inside it is read" + ONE_PICTURE),
    "a picture folder that is a link out of it": (
        later_folder_link_out,
        f"pak2bmp: 'b{SEP}TELOPCG' leads through a link to '.*elsewhere', outside 'b'; only what "
        "lies inside it is read"),
}


@pytest.mark.skipif(WINDOWS, reason="Wine shows POSIX links and FIFOs as the files they lead to")
@pytest.mark.parametrize("case", LATER_CASES)
def test_a_later_folder_of_edits_is_held_to_the_same_rules(tmp_path, extracted, case):
    make, message = LATER_CASES[case]
    copy_extract(tmp_path, extracted)
    make(tmp_path)
    result = run("pack", "disc", "out", "b", "-o", "new", cwd=tmp_path)
    assert result.status == 1, text(result.stderr)
    assert re.fullmatch(message + "\n", text(result.stderr)), text(result.stderr)
    assert result.stdout == b""
    assert not (tmp_path / "new").exists()


@pytest.mark.skipif(WINDOWS, reason="Wine shows POSIX links as the files they lead to")
def test_a_later_folder_that_is_itself_a_link_is_taken(tmp_path, extracted):
    # As PICTURES itself is: what lies inside the folder it leads to is inside it.
    copy_extract(tmp_path, extracted)
    (tmp_path / "anna" / "TELOPCG").mkdir(parents=True)
    image = Image.open(file_of(tmp_path / "out", "TELOP000")).convert("RGB")
    image.paste((248, 0, 248), (0, 0, 8, 4))
    image.save(tmp_path / "anna" / "TELOPCG" / "TELOP000.png")
    os.symlink(tmp_path / "anna", tmp_path / "b")
    result = run("pack", "disc", "out", "b", "-o", "new", cwd=tmp_path)
    assert result.status == 0, text(result.stderr)
    assert re.match(r"TELOPCG/TELOP000: ", text(result.stdout)), text(result.stdout)
