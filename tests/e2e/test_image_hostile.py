"""`pak2bmp pack --image` with images crafted to trip it: a directory record pointing one
archive at another's sectors, and a cue sheet whose audio file the new sheet, written into
another folder, must still reach. The ISO comes from xorriso; the raw image from tools/make_image;
xorriso reads back what pack writes."""

import re
import shutil
import subprocess
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable

import pytest
from PIL import Image

from conftest import WINDOWS
from extract_support import run, text
from test_pack import file_of
from test_pack_image import make_image_tool
from walkers_disc import sample

__all__ = ["sample"]  # the fixture


def extents(iso: Path) -> dict[str, tuple[int, int]]:
    """name -> (first sector, sectors) of each file, as xorriso reports them."""
    done = subprocess.run(["xorriso", "-indev", str(iso), "-find", "/", "-exec", "report_lba",
                           "--"], check=True, capture_output=True, text=True, timeout=300)
    found = {}
    for m in re.finditer(r"File data lba:\s*\d+ ,\s*(\d+) ,\s*(\d+) ,\s*\d+ , '/([^']+)'",
                         done.stdout):
        found[m.group(3)] = (int(m.group(1)), int(m.group(2)))
    return found


def point_at(iso: Path, name: str, other: str) -> None:
    """Points the directory record of `name` at the extent of `other`, its size kept."""
    data = bytearray(iso.read_bytes())

    def record(n: str) -> int:
        field = (n + ";1").encode()
        at = data.find(bytes([len(field)]) + field)
        assert at > 0, n
        return at - 32

    a, b = record(name), record(other)
    data[a + 2:a + 10] = data[b + 2:b + 10]
    iso.write_bytes(bytes(data))


@pytest.fixture(scope="module")
def discs(tmp_path_factory, sample):
    """disc.iso of the sample disc, shared.iso with EVENTCG.PAK's record pointed at BGCG.PAK's
    sectors, and shared.bin/.cue, the same in raw Mode 2 sectors."""
    root = tmp_path_factory.mktemp("hostile")
    shutil.copytree(sample.disc, root / "disc")
    subprocess.run(["xorriso", "-as", "mkisofs", "-no-pad", "-o", str(root / "disc.iso"),
                    str(root / "disc")], check=True, capture_output=True, timeout=300)
    shutil.copy(root / "disc.iso", root / "shared.iso")
    point_at(root / "shared.iso", "EVENTCG.PAK", "BGCG.PAK")
    subprocess.run([*make_image_tool(), "--mode", "2", "--cue", str(root / "shared.cue"),
                    str(root / "shared.iso"), str(root / "shared.bin")],
                   check=True, capture_output=True, timeout=300)
    return root


def retouch(out: Path, stem: str) -> None:
    """Gives the first pixel the colour of another pixel of the picture."""
    path = file_of(out, stem)
    image = Image.open(path).convert("RGB")
    first = image.getpixel((0, 0))
    other = next(c for c in image.getdata() if c != first)
    image.putpixel((0, 0), other)
    image.save(path)


def audio_sheet(tmp: Path) -> str:
    """A sheet in tmp naming disc.iso as a MODE1/2048 track and audio.bin as an audio track."""
    (tmp / "audio.bin").write_bytes(bytes(2352 * 10))
    (tmp / "disc.cue").write_text(
        'FILE "disc.iso" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n'
        'FILE "audio.bin" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n')
    return "disc.cue"


@dataclass
class Case:
    name: str
    files: list[str]  # copied from the module's folder
    source: str | Callable[[Path], str]  # DISC, or what makes it
    edits: list[str]  # stems retouched in the extract of DISC
    new: str  # NEW_IMAGE
    status: int
    stderr: str = ""  # "{BGCG}" and the like: the archive's sectors, "137 to 502"
    folders: list[str] = field(default_factory=list)  # made before the run
    # extract of DISC: the shared image is read, EVENTCG.PAK as the BGCG bytes its record
    # points at, whose pictures partly make no sense and partly are skipped (exit 1).
    skipped: int = 0


CASES = [
    Case("two_edited_archives_sharing_sectors", ["shared.iso"], "shared.iso",
         ["BGCG000", "EVENT000"], "new.iso", 1,
         "pak2bmp: cannot write the new image 'new.iso': BGCG.PAK shares sectors {EVENTCG} with "
         "EVENTCG.PAK\n", skipped=3),
    Case("an_edited_archive_over_an_unedited_one", ["shared.bin", "shared.cue"], "shared.cue",
         ["EVENT000"], "new.bin", 1,
         "pak2bmp: cannot write the new image 'new.bin': EVENTCG.PAK shares sectors {EVENTCG} "
         "with BGCG.PAK\n", skipped=3),
    Case("a_sheet_written_into_another_folder", ["disc.iso"], audio_sheet, ["TELOP000"],
         "other/new.iso", 0, folders=["other"]),
]


@pytest.mark.parametrize("case", CASES, ids=lambda c: c.name)
def test_hostile_images(tmp_path, discs, case):
    for name in case.files:
        shutil.copy(discs / name, tmp_path / name)
    for folder in case.folders:
        (tmp_path / folder).mkdir()
    source = case.source if isinstance(case.source, str) else case.source(tmp_path)
    done = run("extract", "--no-gallery", "-o", "out", source, cwd=tmp_path)
    assert done.status == (1 if case.skipped else 0), text(done.stderr)
    assert f"({case.skipped} skipped, 0 empty)" in text(done.stdout)
    for stem in case.edits:
        retouch(tmp_path / "out", stem)
    before = {p: p.stat().st_mtime_ns for p in tmp_path.rglob("*") if "out" not in p.parts}

    result = run("pack", source, "out", "--image", case.new, cwd=tmp_path)

    assert result.status == case.status, text(result.stderr)
    if case.status != 0:
        first, count = extents(discs / "shared.iso")["EVENTCG.PAK"]
        assert text(result.stderr) == case.stderr.format(EVENTCG=f"{first} to {first + count - 1}")
        assert result.stdout == b""
        after = {p: p.stat().st_mtime_ns for p in tmp_path.rglob("*") if "out" not in p.parts}
        assert after == before  # nothing written, nothing touched
        return

    # The new sheet beside the new image names it, and the audio file by a path that reaches
    # it from there.
    new_image = tmp_path / case.new
    sheet = new_image.with_suffix(".cue").read_text()
    names = re.findall(r'FILE "([^"]+)"', sheet)
    names = [n.replace("\\", "/") for n in names] if WINDOWS else names
    assert names[0] == new_image.name
    assert (new_image.parent / names[1]).resolve() == (tmp_path / "audio.bin").resolve()
    assert not Path(names[1]).is_absolute()
    # xorriso reads the new image: each archive is what pack writes as a loose file.
    loose = run("pack", source, "out", "-o", "loose", cwd=tmp_path)
    assert loose.status == 0, text(loose.stderr)
    assert extents(new_image).keys() == extents(tmp_path / "disc.iso").keys()
    for name in ("TELOPCG.PAK", "BGCG.PAK"):
        copy = tmp_path / ("xorriso-" + name)
        subprocess.run(["xorriso", "-osirrox", "on", "-indev", str(new_image), "-extract",
                        "/" + name, str(copy)], check=True, capture_output=True, timeout=300)
        assert copy.read_bytes() == (tmp_path / "loose" / name).read_bytes(), name
    again = run("extract", "-q", "--no-gallery", "-o", "again",
                Path(case.new).with_suffix(".cue"), cwd=tmp_path)
    assert again.status == 0, text(again.stderr)
