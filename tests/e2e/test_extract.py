"""`pak2bmp extract`, end to end: the real executable on the sample disc (and discs made from
it), its files read back with Pillow and held against the classic run's bitmaps."""

import os
import re
import shutil
import signal
import subprocess
import time
import zlib
from pathlib import Path

import pytest
from PIL import Image

from conftest import EXE, RUNNER, WINDOWS
from extract_support import (
    SUMMARY, classic_owner, classic_run, files_under, hint, manifest_of, pictures_of,
    record_crc, run, same_pixels, text, written_files,
)
from walkers_disc import CATEGORIES, SECTOR, generator, sample, sscg_archive

__all__ = ["sample", "classic_run"]  # the fixtures

COUNTS = {"BGCG": 962, "EVENTCG": 348, "CHARCG": 14, "PORT": 6, "TELOPCG": 4, "SSCG": 7}
TOTAL = sum(COUNTS.values())
MODES = {"palette": [], "truecolour": ["--half-width"]}


def extract(tmp_path, sample, *args, out="out"):
    """Runs extract of the sample disc (copied into the test's folder) into `out`."""
    if not (tmp_path / "disc").exists():
        shutil.copytree(sample.disc, tmp_path / "disc")
    return run("extract", "-o", out, *args, cwd=tmp_path)


@pytest.mark.parametrize("mode", MODES)
@pytest.mark.parametrize("fmt", ["bmp", "png"])
def test_every_picture_is_the_classic_runs(tmp_path, sample, classic_run, fmt, mode):
    result = extract(tmp_path, sample, "disc", "--format", fmt, *MODES[mode])

    assert result.status == 0, text(result.stderr)
    assert text(result.stdout) == f"{TOTAL} pictures written to out (0 skipped, 0 empty)\n"
    out = tmp_path / "out"
    manifest = manifest_of(out)
    assert files_under(out) == written_files(manifest)
    assert len(written_files(manifest)) == TOTAL
    classic = classic_run[mode]
    for folder, owners in classic_owner(manifest).items():
        for name, picture in owners.items():
            new_file = out / picture["file"]
            assert new_file.suffix == "." + fmt
            if fmt == "bmp":
                assert new_file.read_bytes() == (classic / name).read_bytes(), new_file
            else:
                same_pixels(new_file, classic / name, fmt)


def test_the_files_do_not_depend_on_the_number_of_workers(tmp_path, sample):
    one = extract(tmp_path, sample, "disc", "-j", "1", out="one")
    eight = extract(tmp_path, sample, "disc", "--jobs", "8", out="eight")
    assert one.status == eight.status == 0
    files = files_under(tmp_path / "one") | {"index.html"}
    assert files == files_under(tmp_path / "eight") | {"index.html"}
    for name in files:
        assert (tmp_path / "one" / name).read_bytes() == (tmp_path / "eight" / name).read_bytes()
    # The manifests differ only in the times the files were written.
    manifests = []
    for out in ("one", "eight"):
        manifest = manifest_of(tmp_path / out)
        for archive in manifest["archives"]:
            for picture in archive["pictures"]:
                assert picture.pop("file_time_ns", 0) > 0 or picture["file"] is None
        manifests.append(manifest)
    assert manifests[0] == manifests[1]


def test_a_second_run_replaces_the_files_of_the_first(tmp_path, sample):
    first = extract(tmp_path, sample, "disc", "--only", "port")
    assert first.status == 0
    before = {n: (tmp_path / "out" / n).read_bytes() for n in files_under(tmp_path / "out")}
    stale = tmp_path / "out" / "PORT" / "PORT00.png"
    stale.write_bytes(b"not a picture")

    # An edited file is replaced only when asked to (test_status.py has the rest).
    refused = extract(tmp_path, sample, "disc", "--only", "port")
    assert refused.status == 1
    assert stale.read_bytes() == b"not a picture"
    again = extract(tmp_path, sample, "disc", "--only", "port", "--force")

    assert again.status == 0
    after = {n: (tmp_path / "out" / n).read_bytes() for n in files_under(tmp_path / "out")}
    assert after == before


def test_the_manifest_says_what_came_from_where(tmp_path, sample):
    result = extract(tmp_path, sample, "disc")
    assert result.status == 0
    manifest = manifest_of(tmp_path / "out")

    assert manifest["tool"] == "pak2bmp"
    version = re.search(r"project\(pak2bmp VERSION (\S+)",
                        (Path(__file__).parents[2] / "CMakeLists.txt").read_text()).group(1)
    assert manifest["version"] == version
    assert manifest["sources"] == [{"path": "disc", "kind": "folder"}]
    assert manifest["options"] == {"format": "png", "half_width": False, "only": []}
    assert [a["name"] for a in manifest["archives"]] == CATEGORIES
    for archive in manifest["archives"]:
        path = tmp_path / archive["path"].replace("\\", "/")  # as the platform spells it
        assert path.parent == tmp_path / "disc" and path.name.upper() == archive["name"] + ".PAK"
        data = path.read_bytes()
        assert (archive["size"], archive["crc32"]) == (len(data), zlib.crc32(data))
        assert archive["folder"] == archive["name"]
        assert len(archive["pictures"]) == COUNTS[archive["name"]]
        assert archive["skipped_units"] == []
        for picture in archive["pictures"]:
            assert picture["status"] == "written"
            assert picture["file"] == f"{archive['folder']}/{picture['stem']}.png"
            assert record_crc(path, picture) == picture["crc32"]
            # The size is the record's own, the picture's is in the file.
            assert data[picture["offset"]:picture["offset"] + 4] == (
                picture["width"].to_bytes(2, "big") + picture["height"].to_bytes(2, "big"))
            assert (picture["item"] is not None) == (archive["name"] in ("CHARCG", "PORT",
                                                                         "TELOPCG"))

    # The walk's positions and the stems agree with what the disc was made of.
    bgcg = manifest["archives"][0]["pictures"]
    for k, r in enumerate(sample.category("BGCG")["ranges"]):
        assert (bgcg[k]["unit"], bgcg[k]["offset"]) == (k, r["start_sector"] * SECTOR)
        assert bgcg[k]["length"] >= r["record_size"]
    sscg = manifest["archives"][5]["pictures"]
    made = sample.category("SSCG")["entries"]
    assert [p["unit"] for p in sscg] == list(range(len(made)))
    assert [p.get("renamed_from", p["stem"]) + ".BMP" for p in sscg] == [e["name"] for e in made]


def test_a_later_picture_of_a_taken_name_gets_the_next_suffix(tmp_path, sample):
    # Four entries of one name in three letter cases, and one that already reads "title~2".
    tile, _ = sample.range_record("BGCG", 3)
    names = [b"Title.PIC", b"title", b"title~2", b"TITLE.x", b"Title"]
    disc = sample.copy_to(tmp_path / "disc")
    (disc / "SSCG.PAK").write_bytes(sscg_archive([(n, tile, None) for n in names]))

    result = run("extract", "-o", "out", "--only", "sscg", "disc", cwd=tmp_path)

    assert result.status == 0, text(result.stderr)
    pictures = manifest_of(tmp_path / "out")["archives"][0]["pictures"]
    assert [(p["stem"], p.get("renamed_from")) for p in pictures] == [
        ("Title", None), ("title~2", "title"), ("title~2~2", "title~2"), ("TITLE~3", "TITLE"),
        ("Title~4", "Title")]
    assert sorted(p.name for p in (tmp_path / "out" / "SSCG").iterdir()) == sorted(
        p["stem"] + ".png" for p in pictures)


def test_an_entry_without_a_name_is_named_underscore_and_the_classic_form_keeps_its_name(
        tmp_path, sample):
    tile, _ = sample.range_record("BGCG", 3)
    disc = sample.copy_to(tmp_path / "disc")
    (disc / "SSCG.PAK").write_bytes(
        sscg_archive([(b"", tile, None), (b"_", tile, None), (b"Ev", tile, None)]))

    result = run("extract", "-q", "--no-gallery", "-o", "out", "--only", "sscg", "disc",
                 cwd=tmp_path)
    assert result.status == 0, text(result.stderr)
    pictures = manifest_of(tmp_path / "out")["archives"][0]["pictures"]
    assert [(p["stem"], p.get("renamed_from")) for p in pictures] == [
        ("_", None), ("_~2", "_"), ("Ev", None)]
    assert sorted(p.name for p in (tmp_path / "out" / "SSCG").iterdir()) == [
        "Ev.png", "_.png", "_~2.png"]

    listed = run("list", "--only", "sscg", "disc", cwd=tmp_path)
    assert listed.status == 0, text(listed.stderr)
    assert [line.split()[1] for line in text(listed.stdout).splitlines()] == ["_", "_~2", "Ev"]

    # pack finds the picture by that name: the edit comes back under it.
    path = tmp_path / "out" / "SSCG" / "_.png"
    edited = Image.open(path).convert("RGB")
    edited.putpixel((0, 0), (248, 0, 248))
    edited.save(path)
    packed = run("pack", "disc", "out", "-o", "new", cwd=tmp_path)
    assert packed.status == 0, text(packed.stderr)
    again = run("extract", "-q", "--no-gallery", "-o", "again", "--only", "sscg", "new",
                cwd=tmp_path)
    assert again.status == 0, text(again.stderr)
    back = Image.open(tmp_path / "again" / "SSCG" / "_.png").convert("RGB")
    assert list(back.getdata()) == list(edited.getdata())
    assert (tmp_path / "again" / "SSCG" / "_~2.png").read_bytes() == \
        (tmp_path / "out" / "SSCG" / "_~2.png").read_bytes()

    # The classic form writes the file it always has.
    classic = tmp_path / "classic"
    classic.mkdir()
    copy = classic / Path(EXE).name
    shutil.copy2(EXE, copy)
    done = subprocess.run([*RUNNER, str(copy), "SSCG.PAK"], cwd=disc, capture_output=True,
                          timeout=60)
    assert done.returncode == 0, done.stdout
    copy.unlink()
    assert sorted(p.name for p in classic.iterdir()) == [".BMP", "Ev.BMP", "_.BMP"]


def test_only_several_sources_and_an_archive_file(tmp_path, sample):
    disc = sample.copy_to(tmp_path / "disc")
    solo = tmp_path / "solo"
    solo.mkdir()
    shutil.copy2(disc / "SSCG.PAK", solo / "sscg.pak")  # SSCG needs no 1ST.BIN
    (disc / "EVENTCG.PAK").rename(disc / "eventcg.pak")  # found in any letter case

    sep = "\\" if WINDOWS else "/"
    only = run("extract", "-o", "only", "--only", "Bgcg,EVENTCG", "disc", cwd=tmp_path)
    several = run("extract", "-o", "several", "--format", "BMP", f"disc{sep}BGCG.PAK",
                  f"solo{sep}sscg.pak", "disc", cwd=tmp_path)

    assert only.status == 0 and several.status == 0, text(several.stderr)
    m = manifest_of(tmp_path / "only")
    assert m["options"]["only"] == ["BGCG", "EVENTCG"]
    assert [a["folder"] for a in m["archives"]] == ["BGCG", "EVENTCG"]
    assert {p.name for p in (tmp_path / "only").iterdir()} == {
        "BGCG", "EVENTCG", "manifest.json", "index.html"}

    m = manifest_of(tmp_path / "several")
    assert m["options"]["format"] == "bmp"  # given in any letter case
    assert [s["kind"] for s in m["sources"]] == ["archive", "archive", "folder"]
    assert [(a["folder"], a["source"]) for a in m["archives"]] == [
        ("BGCG", 0), ("SSCG", 1), ("BGCG~2", 2), ("EVENTCG", 2), ("CHARCG", 2), ("PORT", 2),
        ("TELOPCG", 2), ("SSCG~2", 2)]
    for first, again in (("BGCG", "BGCG~2"), ("SSCG", "SSCG~2")):
        a, b = tmp_path / "several" / first, tmp_path / "several" / again
        assert sorted(p.name for p in a.iterdir()) == sorted(p.name for p in b.iterdir())
        for p in a.iterdir():
            assert p.read_bytes() == (b / p.name).read_bytes()
    assert text(several.stdout).startswith(f"{TOTAL + 962 + 7} pictures written to several ")


def test_a_damaged_archive_skips_what_it_must_and_writes_the_rest(tmp_path, sample):
    disc = sample.copy_to(tmp_path / "disc")
    ranges = sample.category("BGCG")["ranges"]
    # The archive ends 100 bytes into the record of range 960: that record and the one of range
    # 961 are cut short.
    data = (disc / "BGCG.PAK").read_bytes()
    (disc / "BGCG.PAK").write_bytes(data[:ranges[960]["start_sector"] * SECTOR + 100])
    # And CHARCG is too short for the first bundle's item count.
    (disc / "CHARCG.PAK").write_bytes((disc / "CHARCG.PAK").read_bytes()[:2048 + 2])

    result = run("extract", "-o", "out", "disc", cwd=tmp_path)

    assert result.status == 1
    lines = text(result.stderr).splitlines()
    skips = [line for line in lines if "skipped (" in line]
    assert skips[:2] == ["BGCG/BGCG3C0: skipped (picture record is truncated)",
                         "BGCG/BGCG3C1: skipped (picture record is truncated)"]
    assert all(re.match(r"CHARCG bundle \d+: skipped \(", s) for s in skips[2:]) and skips[2:]
    m = manifest_of(tmp_path / "out")
    bgcg = m["archives"][0]
    assert [p["status"] for p in bgcg["pictures"]] == ["written"] * 960 + ["skipped"] * 2
    assert bgcg["pictures"][960]["reason"] == "picture record is truncated"
    assert bgcg["pictures"][960]["file"] is None
    assert (bgcg["pictures"][960]["width"], bgcg["pictures"][960]["length"]) == (0, 100)
    charcg = m["archives"][2]
    assert charcg["pictures"] == [] and charcg["skipped_units"]
    assert files_under(tmp_path / "out") == written_files(m)
    written = TOTAL - 2 - COUNTS["CHARCG"]
    assert text(result.stdout) == (
        f"{written} pictures written to out ({2 + len(charcg['skipped_units'])} skipped, 0 empty)\n")


@pytest.mark.parametrize("fmt", ["png", "bmp"])
def test_a_picture_of_no_rows_is_empty_in_png_and_written_in_bmp(tmp_path, sample, fmt):
    disc = sample.copy_to(tmp_path / "disc")
    data = bytearray((disc / "BGCG.PAK").read_bytes())
    at = sample.category("BGCG")["ranges"][5]["start_sector"] * SECTOR
    data[at + 2:at + 4] = b"\0\0"  # height 0
    (disc / "BGCG.PAK").write_bytes(bytes(data))

    result = run("extract", "-o", "out", "--only", "bgcg", "--format", fmt, "disc", cwd=tmp_path)

    assert result.status == 0, text(result.stderr)
    picture = manifest_of(tmp_path / "out")["archives"][0]["pictures"][5]
    if fmt == "png":
        assert (picture["status"], picture["file"], picture["height"]) == ("empty", None, 0)
        assert not (tmp_path / "out" / "BGCG" / "BGCG005.png").exists()
        assert text(result.stdout) == "961 pictures written to out (0 skipped, 1 empty)\n"
    else:
        classic = tmp_path / "classic"
        classic.mkdir()
        shutil.copy2(EXE, classic)
        subprocess.run([*RUNNER, str(classic / Path(EXE).name), "BGCG.PAK"], cwd=disc,
                       capture_output=True, check=True)
        assert picture["status"] == "written"
        assert (tmp_path / "out" / "BGCG" / "BGCG005.bmp").read_bytes() == (
            classic / "BGCG005.BMP").read_bytes()
        assert text(result.stdout) == "962 pictures written to out (0 skipped, 0 empty)\n"


def test_an_unreadable_archive_is_named_with_the_reason(tmp_path, sample):
    disc = sample.copy_to(tmp_path / "disc")
    (disc / "PORT.PAK").unlink()
    (disc / "PORT.PAK").mkdir()  # there, but no file

    result = run("extract", "-o", "out", "disc", cwd=tmp_path)

    assert result.status == 1
    sep = "\\" if WINDOWS else "/"
    # Windows refuses to open a folder as a file with "access denied".
    reason = "permission denied" if WINDOWS else "is a folder"
    assert f"pak2bmp: cannot read 'disc{sep}PORT.PAK': {reason}" in text(result.stderr)
    m = manifest_of(tmp_path / "out")
    assert [a["name"] for a in m["archives"]] == ["BGCG", "EVENTCG", "CHARCG", "TELOPCG", "SSCG"]


@pytest.mark.parametrize("args, message", [
    (["nowhere"], "pak2bmp: cannot read 'nowhere': no such file"),
    (["empty"], "pak2bmp: cannot read 'empty': holds none of the six archives"),
    # A file not named as an archive is taken for a disc image, and the image reader says why
    # it is none.
    (["notes.txt"], "pak2bmp: 'notes.txt' is not a disc image this tool can read: the image "
                    "ends before sector 16"),
])
def test_a_source_that_is_no_source(tmp_path, args, message):
    (tmp_path / "empty").mkdir()
    (tmp_path / "notes.txt").write_text("x")
    result = run("extract", "-o", "out", *args, cwd=tmp_path)
    assert result.status == 1
    assert text(result.stderr) == message + "\n"
    assert not (tmp_path / "out").exists() or not any((tmp_path / "out").iterdir())


# The hint points at the help of the command whose line was refused, wherever CLI11 or the
# command itself refuses it; a help topic that is no command, at the overview.
@pytest.mark.parametrize("args", [
    ["extract"],
    ["extract", "--bogus", "disc"],
    ["extract", "--format", "gif", "disc"],
    ["extract", "-j", "0", "disc"],
    ["extract", "-j", "many", "disc"],
    ["extract", "--only", "bgcg,telop", "disc"],
    ["extract", "-o"],
    ["list"],
    ["list", "--format", "png", "disc"],
    ["list", "--only", "nothing", "disc"],
    ["pack", "disc", "out"],
    ["pack", "disc", "-o", "new"],
    ["pack", "disc", "out", "-o", "new", "--resize"],
    ["pack", "-j", "2000", "disc", "out", "-o", "new"],
    ["help", "nothing"],
    ["help", "pack", "extract"],
    ["--version", "--bogus"],
], ids=lambda a: " ".join(a))
def test_usage_errors_end_with_status_2_and_a_hint(tmp_path, args):
    result = run(*args, cwd=tmp_path)
    assert result.status == 2
    lines = text(result.stderr).splitlines()
    command = args[0] if args[0] in ("extract", "list", "pack") else ""
    assert len(lines) == 2 and lines[0].startswith("pak2bmp: "), lines
    assert lines[1] == hint(command), lines
    assert result.stdout == b""


@pytest.mark.parametrize("args, shows", [
    (["help"], "pak2bmp extract [OPTIONS] SOURCE..."),
    (["--help"], "pak2bmp extract [OPTIONS] SOURCE..."),
    (["-h"], "pak2bmp list [--json] [--only LIST] SOURCE..."),
    (["help"], "pak2bmp pack [OPTIONS] DISC_IMAGE PICTURES... --image NEW_IMAGE [-o NEW_DISC]"),
    (["help", "extract"], "--format png|bmp"),
    (["extract", "--help"], "--no-gallery"),
    (["help", "list"], "--json"),
    (["list", "-h"], "--json"),
])
def test_help_shows_the_new_and_the_classic_forms(tmp_path, args, shows):
    result = run(*args, cwd=tmp_path)
    assert result.status == 0
    out = text(result.stdout)
    assert shows in out and "pak2bmp ARCHIVE [x]" in out


def test_version(tmp_path):
    version = re.search(r"project\(pak2bmp VERSION (\S+)",
                        (Path(__file__).parents[2] / "CMakeLists.txt").read_text()).group(1)
    result = run("--version", cwd=tmp_path)
    assert (result.status, text(result.stdout)) == (0, f"pak2bmp {version}\n")


def test_progress_is_one_summary_line_per_archive_off_a_terminal(tmp_path, sample):
    result = extract(tmp_path, sample, "disc", "--no-gallery")
    assert result.status == 0
    lines = text(result.stderr).splitlines()
    assert [SUMMARY.match(line).group(1) for line in lines] == CATEGORIES, lines
    for line in lines:
        name, written, skipped, empty, total = SUMMARY.match(line).groups()
        assert (int(written), int(skipped), int(empty), int(total)) == (COUNTS[name], 0, 0,
                                                                        COUNTS[name])
    assert not (tmp_path / "out" / "index.html").exists()

    quiet = extract(tmp_path, sample, "disc", "-q", out="quiet")
    assert (quiet.status, quiet.stderr) == (0, b"")
    assert text(quiet.stdout) == f"{TOTAL} pictures written to quiet (0 skipped, 0 empty)\n"


@pytest.mark.skipif(WINDOWS, reason="Wine gives the program no console on a pseudo-terminal")
def test_progress_updates_in_place_on_a_terminal(tmp_path, sample):
    import pty
    leader, follower = pty.openpty()
    try:
        shutil.copytree(sample.disc, tmp_path / "disc")
        result = run("extract", "-o", "out", "disc", cwd=tmp_path, stderr=follower)
        os.close(follower)
        follower = -1
        seen = b""
        while True:
            try:
                chunk = os.read(leader, 65536)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
    finally:
        if follower >= 0:
            os.close(follower)
        os.close(leader)
    assert result.status == 0
    shown = seen.decode("utf-8")
    # Each archive's line ends complete, with its bar full, and the next starts below it.
    finished = re.findall(r"\r(\w+) +(\d+)/(\d+) +\[(#+)\] +\d+\.\d s\r?\n", shown)
    assert [f[0] for f in finished] == CATEGORIES, shown[-400:]
    for name, done, total, bar in finished:
        assert int(done) == int(total) == COUNTS[name] and len(bar) == 30
    assert "written," not in shown  # no summary lines on a terminal


def _mount(folder: Path, options: str) -> bool:
    folder.mkdir(parents=True, exist_ok=True)
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", str(folder)],
                          capture_output=True)
    return done.returncode == 0


def _no_partial_files(out: Path):
    """No temporary file is left, and every file under a final name is whole."""
    for p in out.rglob("*"):
        if p.is_file():
            assert ".tmp" not in p.name, p
            if p.suffix == ".png":
                same_or_whole = p.read_bytes()
                assert same_or_whole.endswith(b"IEND\xaeB`\x82"), p


def test_a_read_only_output_folder(tmp_path, sample):
    out = tmp_path / "out"
    shutil.copytree(sample.disc, tmp_path / "disc")
    mounted = os.geteuid() == 0 and _mount(out, "ro,size=64k")
    if not mounted:
        if os.geteuid() == 0:
            pytest.skip("root ignores file modes, and mounting is not allowed here")
        out.mkdir()
        (out / "BGCG").mkdir()
        out.chmod(0o555)
        (out / "BGCG").chmod(0o555)
    try:
        result = run("extract", "-o", "out", "disc", cwd=tmp_path)
        assert result.status == 1
        err = text(result.stderr)
        assert re.fullmatch(r"pak2bmp: cannot (make the folder|write) 'out[/\\]BGCG[^']*': "
                            r"(read-only file system|permission denied)\n", err), err
        assert result.stdout == b""
        _no_partial_files(out)
    finally:
        if mounted:
            subprocess.run(["umount", str(out)], check=True)
        else:
            out.chmod(0o755)
            (out / "BGCG").chmod(0o755)


def test_a_full_file_system(tmp_path, sample):
    out = tmp_path / "out"
    shutil.copytree(sample.disc, tmp_path / "disc")
    if os.geteuid() != 0 or not _mount(out, "size=300k"):
        pytest.skip("mounting a small file system is not allowed here")
    try:
        result = run("extract", "-o", "out", "--format", "bmp", "disc", cwd=tmp_path)
        assert result.status == 1
        err = text(result.stderr)
        message = [line for line in err.splitlines() if line.startswith("pak2bmp: ")]
        assert len(message) == 1 and re.fullmatch(
            r"pak2bmp: cannot write 'out[/\\]BGCG[/\\]BGCG\w+\.bmp': no space left on device",
            message[0]), err
        assert result.stdout == b""
        assert not (out / "manifest.json").exists()
        for p in out.rglob("*"):
            assert ".tmp" not in p.name, p
        written = sorted((out / "BGCG").iterdir())
        assert written
        # Every file there is whole: the size its header gives.
        for p in written:
            data = p.read_bytes()
            assert len(data) == int.from_bytes(data[2:6], "little"), p
    finally:
        subprocess.run(["umount", str(out)], check=True)


def test_japanese_names_in_the_output_folder(tmp_path, sample):
    # The output folder's own name and the SSCG pictures' names are Japanese; the messages,
    # the manifest and the files all spell them in UTF-8 (on Windows too).
    shutil.copytree(sample.disc, tmp_path / "ディスク")
    result = run("extract", "-o", "出力", "--only", "sscg", "ディスク", cwd=tmp_path)

    assert result.status == 0, text(result.stderr)
    assert text(result.stdout) == "7 pictures written to 出力 (0 skipped, 0 empty)\n"
    out = tmp_path / "出力"
    names = {p.name for p in (out / "SSCG").iterdir()}
    assert {"表紙.png", "ソフト.png"} <= names
    manifest = manifest_of(out)
    assert manifest["sources"] == [{"path": "ディスク", "kind": "folder"}]
    assert {"SSCG/表紙.png", "SSCG/ソフト.png"} <= written_files(manifest)
    assert files_under(out) == written_files(manifest)
    html = (out / "index.html").read_text(encoding="utf-8")
    assert "表紙" in html and "SSCG/%E8%A1%A8%E7%B4%99.png" in html


# Interrupted again and again with many workers, each time once it has begun writing pictures:
# whichever thread is creating a file when the signal comes, no temporary file is left.
INTERRUPTED_RUNS = 15


@pytest.mark.skipif(WINDOWS, reason="a POSIX signal; the console's events are Windows' own")
def test_an_interrupted_extract_leaves_no_partial_file(tmp_path):
    subprocess.run([*generator(), "--scale", "full", str(tmp_path / "disc")], check=True,
                   capture_output=True, timeout=300)
    for run_number in range(INTERRUPTED_RUNS):
        out = tmp_path / f"out{run_number}"
        process = subprocess.Popen([EXE, "extract", "-j", "8", "-o", out.name, "disc"],
                                   cwd=tmp_path, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        bgcg = out / "BGCG"
        for _ in range(600):
            if bgcg.exists() and any(bgcg.iterdir()):
                break
            time.sleep(0.01)
        process.send_signal(signal.SIGINT)
        _, err = process.communicate(timeout=60)

        assert process.returncode == 130, (run_number, err)
        assert not (out / "manifest.json").exists(), run_number
        files = [p for p in out.rglob("*") if p.is_file()]
        temporary = [p for p in files if p.name.startswith(".") and p.name.endswith(".tmp")]
        assert temporary == [], (run_number, temporary)
        for p in files:
            assert p.read_bytes().endswith(b"IEND\xaeB`\x82"), (run_number, p)
