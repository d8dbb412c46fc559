"""`pak2bmp pack` when an archive is laid out again: a picture that shrinks pays for one that
grows, SSCG entries that share a record are edited one at a time or alike, and the room `list`
gives is what pack takes in place. The results are read back by extract and by Pillow."""

import random
import re
import shutil
import subprocess
from pathlib import Path

import pytest
from PIL import Image

from extract_support import manifest_of, run, text
from walkers_disc import generator

SECTOR = 2048
PICTURE_LINE = re.compile(r"^(\w+)/(\S+): \d+ colours?, record (\d+) -> (\d+) bytes, (.*)$", re.M)


def make_disc(root: Path, *options) -> Path:
    subprocess.run([*generator(), "--seed", "7", *options, str(root / "disc")], check=True,
                   capture_output=True, timeout=300)
    return root / "disc"


@pytest.fixture(scope="module")
def extracted(tmp_path_factory):
    """The sample disc and its PNG extract; tests work on copies."""
    root = tmp_path_factory.mktemp("relayout")
    make_disc(root)
    done = run("extract", "-q", "--no-gallery", "-o", "out", "disc", cwd=root)
    assert done.status == 0, text(done.stderr)
    return root


@pytest.fixture(scope="module")
def shared(tmp_path_factory):
    """A disc whose SSCG entries SS38 and デ表01 share A's record, and bg01 lower's."""
    root = tmp_path_factory.mktemp("shared")
    make_disc(root, "--shared-records")
    done = run("extract", "-q", "--no-gallery", "-o", "out", "disc", cwd=root)
    assert done.status == 0, text(done.stderr)
    return root


def copy_of(tmp_path, root):
    for name in ("disc", "out"):
        shutil.copytree(root / name, tmp_path / name)
    return tmp_path / "out"


def file_of(out: Path, stem: str) -> Path:
    for archive in manifest_of(out)["archives"]:
        for picture in archive["pictures"]:
            if picture["stem"] == stem:
                return out / picture["file"]
    raise KeyError(stem)


def flat(path: Path) -> Image.Image:
    """The picture in one of its own colours."""
    image = Image.open(path).convert("RGB")
    return Image.new("RGB", image.size, image.getpixel((0, 0)))


def speckled(path: Path, side: int, seed: int) -> Image.Image:
    """The picture with a square of `side` pixels of its own colours in random order."""
    image = Image.open(path).convert("RGB")
    colours = [c for _, c in image.getcolors(1 << 16)]
    rng = random.Random(seed)
    for y in range(min(side, image.height)):
        for x in range(min(side, image.width)):
            image.putpixel((x, y), rng.choice(colours))
    return image


def reports(result) -> dict:
    """stem -> (before, after, where) from pack's report."""
    return {m[2]: (int(m[3]), int(m[4]), m[5]) for m in PICTURE_LINE.finditer(text(result.stdout))}


def extract_new(tmp_path) -> Path:
    done = run("extract", "-q", "--no-gallery", "-o", "again", "new", cwd=tmp_path)
    assert done.status == 0, text(done.stderr)
    return tmp_path / "again"


def expect_only_edits(out: Path, again: Path, edits: dict):
    """Every picture of `again` is the one in `out` (file bytes), but the edited ones, which
    show the edit."""
    before = {p["stem"]: p for a in manifest_of(out)["archives"] for p in a["pictures"]}
    after = {p["stem"]: p for a in manifest_of(again)["archives"] for p in a["pictures"]}
    assert after.keys() == before.keys()
    for stem, picture in before.items():
        if picture["status"] != "written":
            continue
        if stem in edits:
            shown = Image.open(again / after[stem]["file"]).convert("RGB")
            assert list(shown.getdata()) == list(edits[stem].getdata()), stem
        else:
            assert (again / after[stem]["file"]).read_bytes() == (
                out / picture["file"]).read_bytes(), stem


# (archive, the picture made flat, the picture speckled, the square's side)
SHRINK_AND_GROW = [("BGCG", "BGCG001", "BGCG002", 48), ("TELOPCG", "TELOP000", "TELOP002", 100)]


@pytest.mark.parametrize("archive,shrinks,grows,side", SHRINK_AND_GROW,
                         ids=[c[0] for c in SHRINK_AND_GROW])
def test_a_shrunk_picture_pays_for_a_grown_one_and_the_archive_gets_no_longer(
        tmp_path, extracted, archive, shrinks, grows, side):
    out = copy_of(tmp_path, extracted)
    edits = {shrinks: flat(file_of(out, shrinks)), grows: speckled(file_of(out, grows), side, 1)}
    for stem, image in edits.items():
        image.save(file_of(out, stem))
    result = run("pack", "disc", "out", "-o", "new", cwd=tmp_path)
    assert result.status == 0, text(result.stderr)
    lines = reports(result)
    shrunk = int(re.fullmatch(r"shrunk by (\d+) sectors?", lines[shrinks][2])[1])
    grown = int(re.fullmatch(r"grown by (\d+) sectors?", lines[grows][2])[1])
    if archive == "BGCG":  # a range takes exactly the sectors of its record
        before, after, _ = lines[shrinks]
        assert shrunk == (before + SECTOR - 1) // SECTOR - (after + SECTOR - 1) // SECTOR
        before, after, _ = lines[grows]
        assert grown == (after + SECTOR - 1) // SECTOR - (before + SECTOR - 1) // SECTOR
    assert 0 < grown < shrunk
    old_size = (tmp_path / "disc" / f"{archive}.PAK").stat().st_size
    new_size = (tmp_path / "new" / f"{archive}.PAK").stat().st_size
    assert new_size == old_size - (shrunk - grown) * SECTOR
    shorter = shrunk - grown
    assert (f"{archive}.PAK: rebuilt, 2 pictures re-encoded, "
            f"{shorter} sector{'s' * (shorter > 1)} shorter\n") in text(result.stdout)
    expect_only_edits(out, extract_new(tmp_path), edits)


def test_a_shrunk_picture_alone_stays_in_place(tmp_path, extracted):
    out = copy_of(tmp_path, extracted)
    flat(file_of(out, "BGCG001")).save(file_of(out, "BGCG001"))
    result = run("pack", "disc", "out", "-o", "new", cwd=tmp_path)
    assert result.status == 0, text(result.stderr)
    assert reports(result)["BGCG001"][2] == "in place"
    assert (tmp_path / "new" / "BGCG.PAK").stat().st_size == (
        tmp_path / "disc" / "BGCG.PAK").stat().st_size


def sscg_starts(archive: Path) -> list[int]:
    data = archive.read_bytes()
    count = int.from_bytes(data[2:4], "big")
    return [int.from_bytes(data[4 + 24 * i + 2 : 4 + 24 * i + 4], "big") for i in range(count)]


# (what, the edited stems, all alike): which entries end up naming one sector is checked below.
SHARED_CASES = [
    ("one of three", ["SS38"], False),
    ("the first of three", ["A"], False),
    ("all three alike", ["A", "SS38", "デ表01"], True),
    ("two of three alike", ["SS38", "デ表01"], True),
    ("two of three apart", ["A", "デ表01"], False),
]


@pytest.mark.parametrize("what,stems,alike", SHARED_CASES, ids=[c[0] for c in SHARED_CASES])
def test_sscg_entries_that_share_a_record_are_edited_apart_or_alike(tmp_path, shared, what, stems,
                                                                     alike):
    out = copy_of(tmp_path, shared)
    trio = ["A", "SS38", "デ表01"]
    edits = {}
    for k, stem in enumerate(stems):
        edits[stem] = speckled(file_of(out, stem), 40, 1 if alike else 10 + k)
        edits[stem].save(file_of(out, stem))
    result = run("pack", "disc", "out", "-o", "new", cwd=tmp_path)
    assert result.status == 0, text(result.stderr)
    again = extract_new(tmp_path)
    expect_only_edits(out, again, edits)

    names = [p["stem"] for p in manifest_of(out)["archives"][5]["pictures"]]
    old = dict(zip(names, sscg_starts(tmp_path / "disc" / "SSCG.PAK")))
    new = dict(zip(names, sscg_starts(tmp_path / "new" / "SSCG.PAK")))
    assert len({old[s] for s in trio}) == 1
    unedited = [s for s in trio if s not in edits]
    # The unedited entries still share one record; alike edits share one; apart, each its own.
    assert len({new[s] for s in unedited}) <= 1
    edited_sectors = {new[s] for s in stems}
    assert len(edited_sectors) == (1 if alike else len(stems))
    if unedited:
        assert not edited_sectors & {new[s] for s in unedited}
    # bg01 and lower, edited neither, keep sharing theirs.
    assert new["bg01"] == new["lower"]


def listed_rooms(tmp_path) -> dict:
    import json
    done = run("list", "--json", "disc", cwd=tmp_path)
    assert done.status == 0
    listing = json.loads(done.stdout.decode("utf-8"))
    return {p["stem"]: p["room"] for a in listing["archives"] for p in a["pictures"]}


# One edit a run: (stem, side of the speckled square). Small squares stay within a picture's
# room, large ones outgrow it.
ROOM_CASES = [("Title", 16), ("Title", 200), ("Ev_01", 20), ("Ev_01", 120), ("TELOP003", 4),
              ("TELOP003", 24), ("TELOP003", 120), ("BGCG002", 8), ("CHAR002", 40), ("PORT05", 6)]


def test_list_room_is_what_pack_takes_in_place(tmp_path, extracted):
    out = copy_of(tmp_path, extracted)
    rooms = listed_rooms(tmp_path)
    text_listing = text(run("list", "disc", cwd=tmp_path).stdout)
    outcomes = set()
    for stem, side in ROOM_CASES:
        assert re.search(rf"  {stem}  .*  room {rooms[stem]}$", text_listing, re.M), stem
        path = file_of(out, stem)
        kept = path.read_bytes()
        speckled(path, side, side).save(path)
        result = run("pack", "disc", "out", "-o", "new", "--dry-run", cwd=tmp_path)
        path.write_bytes(kept)
        assert result.status == 0, text(result.stderr)
        before, after, where = reports(result)[stem]
        fits = max(after, 544 if stem.startswith(("TELOP", "CHAR", "PORT")) else 0) <= (
            before + rooms[stem])
        assert (where == "in place") == fits, (stem, side, before, after, rooms[stem], where)
        outcomes.add((where == "in place", after > before))
    # The cases take both ways, and some grew in place.
    assert (True, True) in outcomes and (False, True) in outcomes
