"""`pak2bmp pack` with a disc image as DISC: the sample disc in an ISO made by xorriso, and the
same ISO wrapped into raw Mode 1 and Mode 2 Form 1 sectors with a cue sheet by tools/make_image.
--image writes a copy of the image with the rebuilt files in place; -o writes loose files as
from a folder."""

import os
import re
import shlex
import shutil
import subprocess
from pathlib import Path

import pytest
from PIL import Image

from cd_sectors import edc
from extract_support import hint, manifest_of, run, text
from test_pack import file_of, noise
from walkers_disc import sample

__all__ = ["sample"]  # the fixture

RAW_SECTOR = 2352
# Per raw sector layout: where the bytes covered by the EDC end and where it is stored.
EDC_SPAN = {"1": (0, 2064), "2": (16, 2072)}
KINDS = ["iso", "1", "2"]  # a bare ISO, raw Mode 1 + cue, raw Mode 2 Form 1 + cue


def make_image_tool() -> list[str]:
    """tools/make_image of a native build: the one beside PAK2BMP_MAKE_DISC (the Windows run
    names a native make_disc), else the one in PAK2BMP_BUILD_DIR."""
    if os.environ.get("PAK2BMP_MAKE_DISC"):
        build = Path(shlex.split(os.environ["PAK2BMP_MAKE_DISC"])[-1]).parents[2]
    else:
        build = Path(os.environ.get("PAK2BMP_BUILD_DIR", ""))
    path = build / "tools" / "make_image" / "make_image"
    if not path.exists():
        pytest.fail(f"no make_image at {path}")
    return [str(path)]


@pytest.fixture(scope="module")
def images(tmp_path_factory, sample):
    """The sample disc, its images of every kind and its extract (tests work on copies)."""
    root = tmp_path_factory.mktemp("images")
    shutil.copytree(sample.disc, root / "disc")
    subprocess.run(["xorriso", "-as", "mkisofs", "-no-pad", "-o", str(root / "disc.iso"),
                    str(root / "disc")], check=True, capture_output=True, timeout=300)
    for mode in ("1", "2"):
        subprocess.run([*make_image_tool(), "--mode", mode, "--cue", str(root / f"mode{mode}.cue"),
                        str(root / "disc.iso"), str(root / f"mode{mode}.bin")],
                       check=True, capture_output=True, timeout=300)
    done = run("extract", "-q", "--no-gallery", "-o", "out", "disc", cwd=root)
    assert done.status == 0, text(done.stderr)
    return root


def source_of(kind: str) -> str:
    return "disc.iso" if kind == "iso" else f"mode{kind}.cue"


def data_of(kind: str) -> str:
    return "disc.iso" if kind == "iso" else f"mode{kind}.bin"


def copy_images(tmp_path: Path, images: Path, kind: str) -> Path:
    for name in ("disc", "out"):
        shutil.copytree(images / name, tmp_path / name)
    for name in {source_of(kind), data_of(kind)}:
        shutil.copy(images / name, tmp_path / name)
    return tmp_path / "out"


def edit_caption(out: Path) -> tuple[str, Image.Image]:
    """A few pixels of a TELOPCG caption redrawn in one of its own colours."""
    stem = "TELOP000"
    path = file_of(out, stem)
    image = Image.open(path).convert("RGB")
    colour = image.getpixel((0, 0))
    for x in range(min(8, image.width)):
        image.putpixel((x, image.height // 2), colour)
    image.save(path)
    return stem, image


def picture_files(out: Path) -> dict[str, bytes]:
    return {p["stem"]: (out / p["file"]).read_bytes()
            for a in manifest_of(out)["archives"] for p in a["pictures"] if p["file"]}


def leftovers(folder: Path, keep: set[str]) -> list[str]:
    return sorted(p.name for p in folder.iterdir() if p.name not in keep)


@pytest.mark.parametrize("kind", KINDS)
def test_unchanged_pictures_give_a_byte_identical_image(tmp_path, images, kind):
    copy_images(tmp_path, images, kind)
    new = "new.iso" if kind == "iso" else "new.bin"
    result = run("pack", source_of(kind), "out", "--image", new, cwd=tmp_path)
    assert result.status == 0, text(result.stderr)
    assert text(result.stdout) == f"0 pictures re-encoded, 0 archives rebuilt, written to {new}\n"
    assert (tmp_path / new).read_bytes() == (tmp_path / data_of(kind)).read_bytes()
    if kind != "iso":
        cue = (tmp_path / "new.cue").read_text()
        assert cue == (tmp_path / source_of(kind)).read_text().replace(data_of(kind), new)


@pytest.mark.parametrize("kind", ["1", "2"])
def test_an_edited_caption_comes_back_from_the_new_image(tmp_path, images, kind):
    out = copy_images(tmp_path, images, kind)
    before = picture_files(out)
    stem, edited = edit_caption(out)
    result = run("pack", source_of(kind), "out", "--image", "new.bin", cwd=tmp_path)
    assert result.status == 0, text(result.stderr)
    assert f"TELOPCG/{stem}: " in text(result.stdout)
    assert "in place" in text(result.stdout)

    original = (tmp_path / data_of(kind)).read_bytes()
    new_bytes = (tmp_path / "new.bin").read_bytes()
    assert len(new_bytes) == len(original) and new_bytes != original
    # Every rewritten sector carries a valid EDC.
    start, end = EDC_SPAN[kind]
    changed = 0
    for at in range(0, len(new_bytes), RAW_SECTOR):
        sector = new_bytes[at:at + RAW_SECTOR]
        if sector == original[at:at + RAW_SECTOR]:
            continue
        changed += 1
        assert int.from_bytes(sector[end:end + 4], "little") == edc(sector[start:end]), at
    assert changed > 0

    done = run("extract", "-q", "--no-gallery", "-o", "again", "new.cue", cwd=tmp_path)
    assert done.status == 0, text(done.stderr)
    after = picture_files(tmp_path / "again")
    assert after.keys() == before.keys()
    assert [s for s in before if before[s] != after[s]] == [stem]
    assert list(Image.open(file_of(tmp_path / "again", stem)).convert("RGB").getdata()) == \
        list(edited.getdata())


@pytest.mark.parametrize("kind", KINDS)
def test_a_picture_that_outgrows_its_extent_is_refused_and_nothing_written(tmp_path, images,
                                                                           kind):
    out = copy_images(tmp_path, images, kind)
    path = file_of(out, "BGCG000")
    noise(*Image.open(path).size, 3).save(path)
    before = set(p.name for p in tmp_path.iterdir())
    new = "new.iso" if kind == "iso" else "new.bin"
    result = run("pack", source_of(kind), "out", "--image", new, "-o", "loose", cwd=tmp_path)
    assert result.status == 1
    assert re.fullmatch(
        rf"pak2bmp: cannot write the new image '{re.escape(new)}': BGCG\.PAK needs \d+ more "
        r"sectors?; --relocate would move it from sector [\d,]+ to [\d,]+\n"
        r"pak2bmp: 1 archive can't be packed; nothing was written\n",
        text(result.stderr)), text(result.stderr)
    assert result.stdout == b""
    assert leftovers(tmp_path, before) == []


def test_loose_files_from_an_image_equal_those_from_the_folder(tmp_path, images):
    copy_images(tmp_path, images, "2")
    edit_caption(tmp_path / "out")
    path = file_of(tmp_path / "out", "BGCG000")
    noise(*Image.open(path).size, 3).save(path)  # grows BGCG.PAK and moves 1ST.BIN's table
    from_folder = run("pack", "disc", "out", "-o", "a", cwd=tmp_path)
    assert from_folder.status == 0, text(from_folder.stderr)
    from_image = run("pack", "mode2.cue", "out", "-o", "b", cwd=tmp_path)
    assert from_image.status == 0, text(from_image.stderr)
    names = sorted(p.name for p in (tmp_path / "a").iterdir())
    assert names == sorted(p.name for p in (tmp_path / "b").iterdir())
    for name in names:
        assert (tmp_path / "a" / name).read_bytes() == (tmp_path / "b" / name).read_bytes(), name
    assert (tmp_path / "a" / "1ST.BIN").read_bytes() != (tmp_path / "disc" / "1ST.BIN").read_bytes()


@pytest.mark.parametrize("args, message", [
    (["disc", "out", "--image", "new.iso"],
     "pak2bmp: --image NEW_IMAGE needs a disc image as DISC; 'disc' is not one (write a new disc "
     "folder with -o)\n"),
    (["disc/BGCG.PAK", "out", "--image", "new.iso"],
     "pak2bmp: --image NEW_IMAGE needs a disc image as DISC; 'disc/BGCG.PAK' is not one (write a "
     "new disc folder with -o)\n"),
    (["disc.iso", "out"], "pak2bmp: pack needs -o NEW_DISC or --image NEW_IMAGE\n"),
])
def test_usage_errors(tmp_path, images, args, message):
    copy_images(tmp_path, images, "iso")
    result = run("pack", *args, cwd=tmp_path)
    assert result.status == 2
    assert text(result.stderr) == message + hint("pack") + "\n"


@pytest.mark.parametrize("kind", KINDS)
def test_the_new_image_is_never_the_source(tmp_path, images, kind):
    copy_images(tmp_path, images, kind)
    original = (tmp_path / data_of(kind)).read_bytes()
    result = run("pack", source_of(kind), "out", "--image", data_of(kind), cwd=tmp_path)
    assert result.status == 1
    assert text(result.stderr) == (f"pak2bmp: the new image '{data_of(kind)}' is the disc image "
                                   "itself; choose another with --image\n")
    assert (tmp_path / data_of(kind)).read_bytes() == original


def test_a_dry_run_writes_no_image(tmp_path, images):
    out = copy_images(tmp_path, images, "1")
    edit_caption(out)
    result = run("pack", "--dry-run", "mode1.cue", "out", "--image", "new.bin", cwd=tmp_path)
    assert result.status == 0, text(result.stderr)
    assert "nothing written" in text(result.stdout)
    assert not (tmp_path / "new.bin").exists() and not (tmp_path / "new.cue").exists()


def test_packing_from_the_image_pack_wrote_names_the_original(tmp_path, images):
    # Extracted from the image, edited, packed into a new image; then the new image given as
    # DISC by mistake: its caption's record is not the one extracted.
    copy_images(tmp_path, images, "2")
    done = run("extract", "-q", "--no-gallery", "-o", "pictures", "mode2.cue", cwd=tmp_path)
    assert done.status == 0, text(done.stderr)
    edit_caption(tmp_path / "pictures")
    first = run("pack", "mode2.cue", "pictures", "--image", "game-new.bin", cwd=tmp_path)
    assert first.status == 0, text(first.stderr)
    assert (tmp_path / "game-new.cue").is_file()

    again = run("pack", "game-new.cue", "pictures", "-o", "loose", cwd=tmp_path)
    assert again.status == 1
    assert text(again.stderr) == (
        "pak2bmp: 'game-new.cue' is not the disc these pictures were extracted from "
        "('mode2.cue', recorded in the manifest): pack from that one; your edits are all in "
        "'pictures'\n")
    assert not (tmp_path / "loose").exists()
    # The original still takes them.
    assert run("pack", "mode2.cue", "pictures", "-o", "loose", cwd=tmp_path).status == 0
