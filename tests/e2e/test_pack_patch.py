"""`pak2bmp pack --image NEW_IMAGE --patch FILE`: the patch, applied by the real xdelta3 to the
source image's data file, gives NEW_IMAGE byte for byte; applied to another or a damaged source,
xdelta3 refuses it. The images are those of test_pack_image: an ISO, raw Mode 1 and raw Mode 2
Form 1 with cue sheets."""

import re
import shutil
import subprocess
import zlib
from pathlib import Path

import pytest

from extract_support import hint, run, text
from test_pack import file_of
from test_pack_image import (KINDS, copy_images, data_of, edit_caption, images, leftovers,
                             source_of)
from test_pack_relayout import flat, speckled
from walkers_disc import sample

__all__ = ["images", "sample"]  # the fixtures

XDELTA3 = shutil.which("xdelta3") or "xdelta3"  # Debian's (tools/setup-debian.sh)


def apply(folder: Path, source: str, patch: str, target: str) -> subprocess.CompletedProcess:
    return subprocess.run([XDELTA3, "-d", "-f", "-s", source, patch, target], cwd=folder,
                          capture_output=True, timeout=300)


def new_name(kind: str) -> str:
    return "new.iso" if kind == "iso" else "new.bin"


def pack_with_patch(tmp_path: Path, kind: str, *extra: str):
    result = run("pack", source_of(kind), "out", "--image", new_name(kind), "--patch",
                 "game.xdelta", *extra, cwd=tmp_path)
    assert result.status == 0, text(result.stderr)
    return result


def report_line(tmp_path: Path, kind: str) -> str:
    source = (tmp_path / data_of(kind)).read_bytes()
    patch = (tmp_path / "game.xdelta").stat().st_size
    return (f"patch 'game.xdelta' ({patch:,} bytes) turns '{data_of(kind)}' ({len(source):,} "
            f"bytes, CRC-32 {zlib.crc32(source):08x}) into '{new_name(kind)}'\n")


def relayout(out: Path):
    """BGCG001 shrunk, BGCG002 grown by less: the archive is laid out again within its extent,
    the records behind BGCG001 moved forward."""
    flat(file_of(out, "BGCG001")).save(file_of(out, "BGCG001"))
    speckled(file_of(out, "BGCG002"), 48, 1).save(file_of(out, "BGCG002"))


EDITS = {"caption": edit_caption, "relayout": relayout}


@pytest.mark.parametrize("edit", EDITS)
@pytest.mark.parametrize("kind", KINDS)
def test_xdelta3_rebuilds_the_new_image_from_the_patch(tmp_path, images, kind, edit):
    copy_images(tmp_path, images, kind)
    EDITS[edit](tmp_path / "out")
    result = pack_with_patch(tmp_path, kind)
    assert text(result.stdout).endswith(report_line(tmp_path, kind)), text(result.stdout)
    if edit == "relayout":
        assert "BGCG.PAK: rebuilt, 2 pictures re-encoded, " in text(result.stdout)

    applied = apply(tmp_path, data_of(kind), "game.xdelta", "rebuilt")
    assert applied.returncode == 0, text(applied.stderr)
    new = (tmp_path / new_name(kind)).read_bytes()
    assert new != (tmp_path / data_of(kind)).read_bytes()
    assert (tmp_path / "rebuilt").read_bytes() == new
    # Made from what pack changed, the patch is about as small as xdelta3's own search makes
    # it (without the second compression that the tool's libraries can't give).
    subprocess.run([XDELTA3, "-e", "-9", "-S", "none", "-f", "-s", data_of(kind), new_name(kind),
                    "theirs.xdelta"], cwd=tmp_path, check=True, capture_output=True, timeout=300)
    ours = (tmp_path / "game.xdelta").stat().st_size
    assert ours <= 1.3 * (tmp_path / "theirs.xdelta").stat().st_size


@pytest.mark.parametrize("kind", KINDS)
def test_a_patch_of_nothing_changed_rebuilds_the_same_image(tmp_path, images, kind):
    copy_images(tmp_path, images, kind)
    pack_with_patch(tmp_path, kind)
    applied = apply(tmp_path, data_of(kind), "game.xdelta", "rebuilt")
    assert applied.returncode == 0, text(applied.stderr)
    assert (tmp_path / "rebuilt").read_bytes() == (tmp_path / data_of(kind)).read_bytes()


def damaged_sources(data: bytes) -> dict[str, bytes]:
    """The source with one byte changed where the patch copies it unseen (the middle of the
    image, the last byte), and another image of the same size."""
    def flipped(at: int) -> bytes:
        b = bytearray(data)
        b[at] ^= 0x01
        return bytes(b)
    return {"middle": flipped(len(data) // 2), "last byte": flipped(len(data) - 1),
            "another image": bytes(reversed(data))}


@pytest.mark.parametrize("kind", KINDS)
def test_xdelta3_refuses_the_patch_on_a_changed_source(tmp_path, images, kind):
    copy_images(tmp_path, images, kind)
    edit_caption(tmp_path / "out")
    pack_with_patch(tmp_path, kind)
    for name, damaged in damaged_sources((tmp_path / data_of(kind)).read_bytes()).items():
        (tmp_path / "damaged").write_bytes(damaged)
        applied = apply(tmp_path, "damaged", "game.xdelta", "rebuilt")
        assert applied.returncode != 0, name
        assert "checksum mismatch" in text(applied.stderr), (name, text(applied.stderr))


def test_the_patch_and_the_image_are_written_together_or_not_at_all(tmp_path, images):
    copy_images(tmp_path, images, "1")
    edit_caption(tmp_path / "out")
    before = set(p.name for p in tmp_path.iterdir())
    # The patch's folder is missing: neither the patch nor the image is written.
    result = run("pack", "mode1.cue", "out", "--image", "new.bin", "--patch", "no/game.xdelta",
                 cwd=tmp_path)
    assert result.status == 1
    assert text(result.stderr).startswith("pak2bmp: the patch 'no/game.xdelta' can't be written ("), \
        text(result.stderr)
    assert result.stdout == b""
    assert leftovers(tmp_path, before) == []


@pytest.mark.parametrize("patch", ["new.bin", "new.cue", "mode1.bin", "mode1.cue"])
def test_the_patch_takes_no_other_file_s_place(tmp_path, images, patch):
    copy_images(tmp_path, images, "1")
    edit_caption(tmp_path / "out")
    before = {p.name: p.read_bytes() for p in tmp_path.iterdir() if p.is_file()}
    result = run("pack", "mode1.cue", "out", "--image", "new.bin", "--patch", patch, cwd=tmp_path)
    assert result.status == 1
    assert text(result.stderr) == (f"pak2bmp: the patch '{patch}' would take the place of "
                                   f"'{patch}'; choose another name with --patch\n")
    assert {p.name: p.read_bytes() for p in tmp_path.iterdir() if p.is_file()} == before


def test_a_patch_needs_an_image(tmp_path, images):
    copy_images(tmp_path, images, "iso")
    result = run("pack", "disc.iso", "out", "-o", "loose", "--patch", "game.xdelta", cwd=tmp_path)
    assert result.status == 2
    assert text(result.stderr) == ("pak2bmp: --patch FILE needs --image NEW_IMAGE\n" +
                                   hint("pack") + "\n")
    assert not (tmp_path / "loose").exists() and not (tmp_path / "game.xdelta").exists()
