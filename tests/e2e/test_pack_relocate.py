"""`pak2bmp pack --relocate --image`: grown files take free room or move, and the new image is
read back by independent readers. bchunk turns a new .bin/.cue back into an ISO, xorriso extracts
it and its files must equal pack's loose `-o` output; every raw data sector passes a check
written from the CD-ROM sector definition (cd_sectors.py); a small ISO 9660 reader of its own
finds every tree's records; the system area, every unmoved file, the old extents and the audio
keep their bytes; extract of the new image gives the edits and every other picture unchanged."""

import re
import shutil
import subprocess
from dataclasses import dataclass
from pathlib import Path

import pytest
from PIL import Image

from cd_sectors import RAW, sector_problem
from extract_support import manifest_of, run, text
from test_pack import file_of, noise
from test_pack_image import make_image_tool, picture_files
from walkers_disc import sample

__all__ = ["sample"]  # the fixture

SECTOR = 2048
GAP_SECTORS = 1200  # the free run of the image with a gap: BGCG.PAK grown fits it


# --- a small ISO 9660 reader of the test's own ----------------------------------------------

def le32(b: bytes, at: int) -> int:
    return int.from_bytes(b[at:at + 4], "little")


def be32(b: bytes, at: int) -> int:
    return int.from_bytes(b[at:at + 4], "big")


@dataclass
class Entry:
    extent: int  # of its data (its attribute record's length added)
    size: int
    record_at: int  # byte of the track where its record lies


def trees(track: bytes) -> list[dict[str, Entry]]:
    """The files of the primary tree and of each supplementary (Joliet) one, by upper-case name
    without version, each file's extent and size checked equal in both byte orders."""
    found = []
    for d in range(16, 64):
        desc = track[d * SECTOR:(d + 1) * SECTOR]
        if desc[1:6] != b"CD001" or desc[0] == 255:
            break
        if desc[0] not in (1, 2):
            continue
        files: dict[str, Entry] = {}
        queue = [(le32(desc, 156 + 2), le32(desc, 156 + 10))]
        seen = set()
        while queue:
            extent, size = queue.pop()
            if extent in seen:
                continue
            seen.add(extent)
            for s in range(extent, extent + (size + SECTOR - 1) // SECTOR):
                at = s * SECTOR
                while at < (s + 1) * SECTOR and track[at]:
                    r = track[at:at + track[at]]
                    assert le32(r, 2) == be32(r, 6) and le32(r, 10) == be32(r, 14), at
                    name = r[33:33 + r[32]]
                    if name not in (b"\0", b"\1"):
                        if r[25] & 2:
                            queue.append((le32(r, 2), le32(r, 10)))
                        else:
                            text_name = name.decode("utf-16-be" if desc[0] == 2 else "ascii")
                            files[text_name.split(";")[0].upper()] = Entry(
                                le32(r, 2) + r[1], le32(r, 10), at)
                    at += track[at]
        found.append(files)
    return found


def volume_sizes(track: bytes) -> list[int]:
    sizes = []
    for d in range(16, 64):
        desc = track[d * SECTOR:(d + 1) * SECTOR]
        if desc[1:6] != b"CD001" or desc[0] == 255:
            break
        if desc[0] in (1, 2):
            assert le32(desc, 80) == be32(desc, 84)
            sizes.append(le32(desc, 80))
    return sizes


def file_bytes(track: bytes, entry: Entry) -> bytes:
    return track[entry.extent * SECTOR:entry.extent * SECTOR + entry.size]


def user_data(raw: bytes, mode: int, sectors: int) -> bytes:
    offset = 16 if mode == 1 else 24
    return b"".join(raw[s * RAW + offset:s * RAW + offset + SECTOR] for s in range(sectors))


# --- the images -----------------------------------------------------------------------------

@dataclass
class Kind:
    source: str       # what pack reads
    data: str         # its data file
    mode: int         # 0 cooked, 1 or 2 raw
    audio: str = ""   # "same": audio after the data in the data file; "own": in a file of its own
    iso: str = ""     # the ISO it was made from


def cue_text(data: str, mode: int) -> str:
    return f'FILE "{data}" BINARY\n  TRACK 01 MODE{mode}/2352\n    INDEX 01 00:00:00\n'


@pytest.fixture(scope="module")
def images(tmp_path_factory, sample):
    """The sample disc in ISOs of several kinds and raw images made from them, and its extract."""
    root = tmp_path_factory.mktemp("relocate")
    shutil.copytree(sample.disc, root / "disc")

    def mkisofs(name: str, folder: Path, *options: str) -> None:
        subprocess.run(["xorriso", "-as", "mkisofs", *options, "-o", str(root / name),
                        str(folder)], check=True, capture_output=True, timeout=300)

    mkisofs("plain.iso", root / "disc", "-no-pad")
    mkisofs("padded.iso", root / "disc")  # 150 sectors of zeros close it
    mkisofs("joliet.iso", root / "disc", "-no-pad", "-J", "-R")
    # A zero-filled GAP.DAT between EVENTCG.PAK and PORT.PAK, then its record made empty: its
    # sectors are claimed by nothing and hold zeros.
    shutil.copytree(root / "disc", root / "gapdisc")
    (root / "gapdisc" / "GAP.DAT").write_bytes(bytes(GAP_SECTORS * SECTOR))
    mkisofs("gap.iso", root / "gapdisc", "-no-pad")
    gap = bytearray((root / "gap.iso").read_bytes())
    record = trees(bytes(gap))[0]["GAP.DAT"].record_at
    gap[record + 10:record + 18] = bytes(8)
    (root / "gap.iso").write_bytes(bytes(gap))

    def raw(iso: str, name: str, mode: int, *options: str) -> None:
        subprocess.run([*make_image_tool(), "--mode", str(mode), *options, "--cue",
                        str(root / f"{name}.cue"), str(root / iso), str(root / f"{name}.bin")],
                       check=True, capture_output=True, timeout=300)

    raw("plain.iso", "mode1", 1)
    raw("plain.iso", "mode2", 2)
    raw("gap.iso", "gap1", 1)
    raw("plain.iso", "audio2", 2, "--audio", "2")  # two audio tracks behind the data
    # Mode 1 data, its audio track in a file of its own.
    raw("plain.iso", "multi", 1)
    (root / "multi audio.bin").write_bytes(bytes(range(256)) * (75 * RAW // 256))
    (root / "multi.cue").write_text(cue_text("multi.bin", 1) +
                                    'FILE "multi audio.bin" BINARY\n  TRACK 02 AUDIO\n'
                                    '    PREGAP 00:02:00\n    INDEX 01 00:00:00\n')
    done = run("extract", "-q", "--no-gallery", "-o", "out", "disc", cwd=root)
    assert done.status == 0, text(done.stderr)
    return root


KINDS = {
    "mode1": Kind("mode1.cue", "mode1.bin", 1, iso="plain.iso"),
    "mode2": Kind("mode2.cue", "mode2.bin", 2, iso="plain.iso"),
    "mode2 with audio in the bin": Kind("audio2.cue", "audio2.bin", 2, "same", "plain.iso"),
    "mode1 with audio in a file of its own": Kind("multi.cue", "multi.bin", 1, "own", "plain.iso"),
    "iso": Kind("plain.iso", "plain.iso", 0),
    "iso with joliet and rock ridge": Kind("joliet.iso", "joliet.iso", 0),
    "iso with a free run": Kind("gap.iso", "gap.iso", 0),
    "mode1 with a free run": Kind("gap1.cue", "gap1.bin", 1, iso="gap.iso"),
    "iso with closing padding": Kind("padded.iso", "padded.iso", 0),
}


def copy_for(tmp_path: Path, images: Path, kind: Kind) -> None:
    shutil.copytree(images / "out", tmp_path / "out")
    for name in {kind.source, kind.data, "multi audio.bin"}:
        shutil.copy(images / name, tmp_path / name)


def grow(out: Path, stem: str, seed: int) -> Image.Image:
    """Replaces a picture with noise of its size, which no encoder shortens: its archive grows."""
    path = file_of(out, stem)
    picture = noise(*Image.open(path).size, seed)
    picture.save(path)
    return picture


def track_of(folder: Path, kind: Kind, data: str) -> bytes:
    """The track's user data: the cooked image, or the raw one's data sectors."""
    raw = (folder / data).read_bytes()
    if kind.mode == 0:
        return raw
    sectors = len(raw) // RAW
    if kind.audio == "same":
        sectors = len(user_data_sizes(folder, kind, data))
    return user_data(raw, kind.mode, sectors)


def user_data_sizes(folder: Path, kind: Kind, data: str) -> range:
    """The data track's sectors of a .bin with audio behind it: up to the audio's INDEX 00."""
    cue = (folder / (Path(data).stem + ".cue")).read_text()
    first = re.search(r"TRACK 02 AUDIO\s+INDEX 00 (\d\d):(\d\d):(\d\d)", cue)
    m, s, f = map(int, first.groups())
    return range((m * 60 + s) * 75 + f)


MOVED = re.compile(r"^(\S+) moved from sector ([\d,]+) to ([\d,]+)$", re.M)
GREW = re.compile(r"^the data track grew by ([\d,]+) sectors?, from ([\d,]+) to ([\d,]+)$", re.M)


def number(s: str) -> int:
    return int(s.replace(",", ""))


# The cases: the image, the pictures grown, and where each grown file must go: "after" (it
# grows into the free sectors behind it), "run" (the free run of GAP_SECTORS), "end".
CASES = [
    ("mode1", ["BGCG000"], {"BGCG.PAK": "end"}),
    ("mode2", ["BGCG000"], {"BGCG.PAK": "end"}),
    ("mode2 with audio in the bin", ["BGCG000"], {"BGCG.PAK": "end"}),
    ("mode1 with audio in a file of its own", ["BGCG000"], {"BGCG.PAK": "end"}),
    ("iso", ["BGCG000"], {"BGCG.PAK": "end"}),
    ("iso with joliet and rock ridge", ["BGCG000"], {"BGCG.PAK": "end"}),
    ("iso with a free run", ["BGCG000"], {"BGCG.PAK": "run"}),
    # EVENTCG.PAK first grows into the gap behind it, BGCG.PAK takes the rest of the gap.
    ("mode1 with a free run", ["BGCG000", "EVENT000"], {"BGCG.PAK": "run", "EVENTCG.PAK": "after"}),
    ("iso with closing padding", ["TELOP000"], {"TELOPCG.PAK": "after"}),
    ("mode2", ["BGCG000", "CHAR000"], {"BGCG.PAK": "end", "CHARCG.PAK": "end"}),
]


@pytest.mark.parametrize("name, stems, places", CASES,
                         ids=[f"{c[0]}: {' '.join(c[1])}" for c in CASES])
def test_grown_files_go_where_they_fit_and_the_image_reads_back(tmp_path, images, name, stems,
                                                                 places):
    kind = KINDS[name]
    copy_for(tmp_path, images, kind)
    out = tmp_path / "out"
    before = picture_files(out)
    edited = {stem: grow(out, stem, seed) for seed, stem in enumerate(stems, 3)}
    new = "new.iso" if kind.mode == 0 else "new.bin"

    dry = run("pack", "--dry-run", "--relocate", kind.source, "out", "--image", new, cwd=tmp_path)
    result = run("pack", "--relocate", kind.source, "out", "--image", new, "-o", "loose",
                 cwd=tmp_path)
    assert result.status == 0, text(result.stderr)
    report = text(result.stdout)
    # The dry run says the same, but for its last line.
    assert dry.status == 0 and text(dry.stdout).splitlines()[:-1] == report.splitlines()[:-1]

    old_track = track_of(tmp_path, kind, kind.data)
    new_track = track_of(tmp_path, kind, new)
    old_files, new_files = trees(old_track)[0], trees(new_track)[0]
    moved = {m[0]: (number(m[1]), number(m[2])) for m in MOVED.findall(report)}
    assert set(moved) == {f for f, p in places.items() if p != "after"}, report
    for file, place in places.items():
        old, now = old_files[file], new_files[file]
        if place == "after":
            assert f"{file} grew into " in report and now.extent == old.extent
        else:
            assert moved[file] == (old.extent, now.extent)
            last = now.extent + (now.size + SECTOR - 1) // SECTOR
            if place == "run":  # inside the gap behind EVENTCG.PAK
                gap = old_files["EVENTCG.PAK"].extent + 366
                assert gap <= now.extent and last <= gap + GAP_SECTORS, report
            else:
                assert len(old_track) // SECTOR <= now.extent and last <= len(new_track) // SECTOR
            # The old extent keeps its old bytes.
            assert file_bytes(new_track, old) == file_bytes(old_track, old)
    grew = GREW.search(report)
    grown = len(new_track) // SECTOR - len(old_track) // SECTOR
    if "end" in places.values():
        assert grew and number(grew[1]) == grown > 0, report
        assert volume_sizes(new_track) == [v + grown for v in volume_sizes(old_track)]
    else:
        assert grew is None and grown == 0, report

    # Every tree names every file at its new place, with the loose file's bytes.
    loose = {p.name.upper(): p.read_bytes() for p in (tmp_path / "loose").iterdir()}
    for tree in trees(new_track):
        for file, data in loose.items():
            assert file_bytes(new_track, tree[file]) == data, file
    # The system area and every file that did not change keep their bytes.
    assert new_track[:16 * SECTOR] == old_track[:16 * SECTOR]
    for file, entry in old_files.items():
        if file in loose and loose[file] == file_bytes(old_track, entry):
            assert new_files[file].extent == entry.extent
            assert file_bytes(new_track, new_files[file]) == loose[file]

    # An independent reader: bchunk back to an ISO (for a raw image), then xorriso extracts it.
    iso = tmp_path / new
    if kind.mode:
        # bchunk reads one FILE: for audio in a file of its own, a sheet of the data track.
        sheet = "new.cue"
        if kind.audio == "own":
            sheet = "data.cue"
            (tmp_path / sheet).write_text(cue_text(new, kind.mode))
        done = subprocess.run(["bchunk", new, sheet, "back"], cwd=tmp_path,
                              capture_output=True, timeout=300)
        assert done.returncode == 0, text(done.stdout + done.stderr)
        iso = tmp_path / "back01.iso"
        assert iso.read_bytes() == new_track
        problems = [(s, p) for s in range(len(new_track) // SECTOR)
                    if (p := sector_problem((tmp_path / new).read_bytes()[s * RAW:(s + 1) * RAW],
                                            s))]
        assert problems == []
    shutil.rmtree(tmp_path / "x", ignore_errors=True)
    done = subprocess.run(["xorriso", "-osirrox", "on", "-indev", str(iso), "-extract", "/",
                           str(tmp_path / "x")], capture_output=True, timeout=300)
    assert done.returncode == 0, text(done.stderr)
    for file, data in loose.items():
        extracted = [p for p in (tmp_path / "x").iterdir() if p.name.upper().split(";")[0] == file]
        assert len(extracted) == 1 and extracted[0].read_bytes() == data, file

    # Extract from the new image gives the edits, and every other picture as it was.
    again = run("extract", "-q", "--no-gallery", "-o", "again",
                "new.cue" if kind.mode else new, cwd=tmp_path)
    assert again.status == 0, text(again.stderr)
    after = picture_files(tmp_path / "again")
    assert after.keys() == before.keys()
    assert sorted(s for s in before if before[s] != after[s]) == sorted(stems)
    for stem, picture in edited.items():
        got = Image.open(file_of(tmp_path / "again", stem)).convert("RGB")
        assert list(got.getdata()) == list(picture.getdata()), stem


def test_audio_in_the_bin_moves_back_byte_for_byte_and_the_sheet_gives_its_new_times(
        tmp_path, images):
    kind = KINDS["mode2 with audio in the bin"]
    copy_for(tmp_path, images, kind)
    grow(tmp_path / "out", "BGCG000", 3)
    result = run("pack", "--relocate", kind.source, "out", "--image", "new.bin", cwd=tmp_path)
    assert result.status == 0, text(result.stderr)
    grown = number(GREW.search(text(result.stdout))[1])
    old, new = (tmp_path / kind.data).read_bytes(), (tmp_path / "new.bin").read_bytes()
    data = len(user_data_sizes(tmp_path, kind, kind.data))
    assert len(new) == len(old) + grown * RAW
    assert new[(data + grown) * RAW:] == old[data * RAW:]

    def times(cue: str) -> list[int]:
        return [(int(m) * 60 + int(s)) * 75 + int(f)
                for m, s, f in re.findall(r"INDEX \d\d (\d\d):(\d\d):(\d\d)", cue)]
    old_cue, new_cue = (tmp_path / kind.source).read_text(), (tmp_path / "new.cue").read_text()
    assert times(new_cue) == [0] + [t + grown for t in times(old_cue)[1:]]
    # Every line but the INDEX times and the data file's name is as it was.
    strip = lambda cue: re.sub(r"INDEX (\d\d) \S+", r"INDEX \1", cue).replace("new.bin", "")
    assert strip(new_cue) == strip(old_cue).replace(kind.data, "")
    # bchunk splits the new image into the same audio tracks.
    for folder, data_file, cue in ((tmp_path, kind.data, kind.source),
                                   (tmp_path, "new.bin", "new.cue")):
        done = subprocess.run(["bchunk", data_file, cue, Path(cue).stem + "-"], cwd=folder,
                              capture_output=True, timeout=300)
        assert done.returncode == 0, text(done.stdout + done.stderr)
    for track in ("02", "03"):
        assert (tmp_path / f"new-{track}.cdr").read_bytes() == \
            (tmp_path / f"audio2-{track}.cdr").read_bytes()


def test_an_audio_file_of_its_own_is_untouched_and_named_by_the_new_sheet(tmp_path, images):
    kind = KINDS["mode1 with audio in a file of its own"]
    copy_for(tmp_path, images, kind)
    grow(tmp_path / "out", "BGCG000", 3)
    audio = (tmp_path / "multi audio.bin").read_bytes()
    result = run("pack", "--relocate", kind.source, "out", "--image", "new.bin", cwd=tmp_path)
    assert result.status == 0, text(result.stderr)
    assert (tmp_path / "multi audio.bin").read_bytes() == audio
    assert (tmp_path / "new.cue").read_text() == \
        (tmp_path / kind.source).read_text().replace("multi.bin", "new.bin")


@pytest.mark.parametrize("dry", [False, True], ids=["run", "dry run"])
def test_without_relocate_every_file_that_must_move_is_named_and_nothing_written(
        tmp_path, images, dry):
    kind = KINDS["mode2"]
    copy_for(tmp_path, images, kind)
    grow(tmp_path / "out", "BGCG000", 3)
    grow(tmp_path / "out", "CHAR000", 4)
    before = sorted(p.name for p in tmp_path.iterdir())
    result = run("pack", *(["--dry-run"] if dry else []), kind.source, "out", "--image",
                 "new.bin", cwd=tmp_path)
    assert result.status == 1 and result.stdout == b""
    lines = text(result.stderr).splitlines()
    files = trees(track_of(tmp_path, kind, kind.data))[0]
    end = len(track_of(tmp_path, kind, kind.data)) // SECTOR
    # BGCG.PAK would go to the end of the track, CHARCG.PAK behind it; then their count.
    assert len(lines) == 3, lines
    assert lines[2] == "pak2bmp: 2 archives can't be packed; nothing was written"
    ends = []
    for line, file in zip(lines, ("BGCG.PAK", "CHARCG.PAK")):
        m = re.fullmatch(rf"pak2bmp: cannot write the new image 'new\.bin': {re.escape(file)} needs "
                         r"(\d+) more sectors; --relocate would move it from sector ([\d,]+) to "
                         r"([\d,]+)", line)
        assert m, line
        assert number(m[2]) == files[file].extent
        ends.append((number(m[3]), files[file].size // SECTOR + int(m[1])))
    assert ends[0][0] == end and ends[1][0] == end + ends[0][1]
    assert sorted(p.name for p in tmp_path.iterdir()) == before


def test_a_raw_image_written_as_an_iso_is_cooked_unless_it_has_audio(tmp_path, images):
    kind = KINDS["mode2"]
    copy_for(tmp_path, images, kind)
    shutil.copy(images / "audio2.cue", tmp_path)
    shutil.copy(images / "audio2.bin", tmp_path)
    grow(tmp_path / "out", "BGCG000", 3)
    result = run("pack", "--relocate", kind.source, "out", "--image", "new.iso", "-o", "loose",
                 cwd=tmp_path)
    assert result.status == 0, text(result.stderr)
    assert not (tmp_path / "new.cue").exists()
    cooked = (tmp_path / "new.iso").read_bytes()
    assert len(cooked) % SECTOR == 0
    files = trees(cooked)[0]
    for p in (tmp_path / "loose").iterdir():
        assert file_bytes(cooked, files[p.name.upper()]) == p.read_bytes(), p.name
    done = subprocess.run(["xorriso", "-osirrox", "on", "-indev", "new.iso", "-extract",
                           "/BGCG.PAK", "bgcg"], cwd=tmp_path, capture_output=True, timeout=300)
    assert done.returncode == 0, text(done.stderr)
    assert (tmp_path / "bgcg").read_bytes() == (tmp_path / "loose" / "BGCG.PAK").read_bytes()

    refused = run("pack", "--relocate", "audio2.cue", "out", "--image", "other.iso", cwd=tmp_path)
    assert refused.status == 1
    assert text(refused.stderr) == ("pak2bmp: cannot write the new image 'other.iso': an ISO "
                                    "can't hold the audio tracks; name a .bin\n")
    assert not (tmp_path / "other.iso").exists()
