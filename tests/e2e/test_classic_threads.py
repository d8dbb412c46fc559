"""The classic run on several threads is the run on one: on a damaged archive whose run ends in
the middle, and on a disc that fills up in the middle, it prints the same bytes, ends with the
same status and leaves the same bitmaps, and nothing of what it wrote ahead of the failure.

PAK2BMP_PROCESSORS stands in for the machine's count of processors: 1 gives the single-threaded
run, 6 one with workers whatever the machine has."""

import os
import shutil
import signal
import subprocess
from pathlib import Path

import pytest

from conftest import WINDOWS, Result, system_path
from walkers_disc import (
    SECTOR, bitmap_contents, output_name, ranges_of, sample, sector_archive, sscg_archive,
    with_table,
)

__all__ = ["sample"]  # the fixture

ONE = {"PAK2BMP_PROCESSORS": "1"}
MANY = {"PAK2BMP_PROCESSORS": "6"}
SEPARATOR = "\\" if WINDOWS else "/"
GUARD = 60  # seconds: far more than any run here takes


def bitmaps_in(folder: Path) -> dict[str, bytes]:
    """The bitmap files in the folder by name, with their bytes (a folder under a bitmap's name
    is none)."""
    return {p.name: p.read_bytes() for p in folder.iterdir() if p.suffix == ".BMP" and p.is_file()}


def shown(result: Result, folder: Path) -> str:
    """What the run printed, without the folder that its bitmaps' paths begin with."""
    return result.text.replace(system_path(folder), "<folder>")


def leftovers(folder: Path) -> list[str]:
    return sorted(p.name for p in folder.iterdir() if p.name.endswith(".tmp"))


def damaged_bgcg(sample, disc: Path) -> None:
    """BGCG with every fifth range running backwards (a picture refused), the others holding
    alternately a big picture and a small one."""
    big, _ = sample.range_record("BGCG", 0)
    tile, _ = sample.range_record("BGCG", 3)
    n = ranges_of("BGCG")
    step = len(big) // SECTOR + 1
    sectors = [1 + k * step for k in range(n + 1)]
    placements = {}
    for k in range(n):
        if k % 5 == 2:
            sectors[k] = sectors[k + 1] + 3
        else:
            placements[sectors[k]] = big if k % 2 == 0 else tile
    (disc / "BGCG.PAK").write_bytes(sector_archive(placements, sectors[n]))
    (disc / "1ST.BIN").write_bytes(with_table(sample.read("1ST.BIN"), "BGCG", sectors))


def run_in(tool, tmp_path, name, processors, prepare, *args, cwd):
    """A run in a copy of the tool's folder of its own, made ready by prepare(folder)."""
    folder = tmp_path / name
    folder.mkdir()
    exe = folder / tool.path.name
    shutil.copy2(tool.path, exe)
    prepare(folder)
    copy = type(tool)(exe, folder)
    return copy.run(*args, cwd=cwd, env=dict(os.environ, **processors)), folder


@pytest.mark.parametrize("mode", [(), ("x",)], ids=["palette", "truecolour"])
def test_a_damaged_archive_that_fails_in_the_middle(tool, sample, tmp_path, mode):
    disc = sample.copy_to(tmp_path / "disc")
    damaged_bgcg(sample, disc)
    n = ranges_of("BGCG")
    blocked = output_name("BGCG", 4096 + n * 2 // 3)
    after = output_name("BGCG", 4096 + n * 2 // 3 + 1)

    def prepare(folder):
        # A folder under one bitmap's name ends the run there; the file under the next name
        # must stay as it was, though the workers may have written that picture already.
        (folder / blocked).mkdir()
        (folder / after).write_bytes(b"before the run")

    one, one_folder = run_in(tool, tmp_path, "one", ONE, prepare, "BGCG.PAK", *mode, cwd=disc)
    many, many_folder = run_in(tool, tmp_path, "many", MANY, prepare, "BGCG.PAK", *mode, cwd=disc)

    assert one.status == 1 and "skipped (" in one.text
    assert one.text.endswith(f"[{system_path(one_folder)}{SEPARATOR}{blocked}]\n")
    assert many.status == one.status
    assert shown(many, many_folder) == shown(one, one_folder)
    written = bitmaps_in(many_folder)
    assert written == bitmaps_in(one_folder)
    assert written[after] == b"before the run"
    assert 0 < len(written) < n
    assert leftovers(many_folder) == []


def test_sscg_names_taken_twice_and_records_cut_short(tool, sample, tmp_path):
    big, _ = sample.range_record("BGCG", 0)
    tile, _ = sample.range_record("BGCG", 3)
    # 40 entries over 7 names: a later picture of a name replaces an earlier one, in walk order.
    entries = []
    for i in range(40):
        record = big if i % 3 == 0 else tile
        size = len(record) + 3 * SECTOR if i % 11 == 5 else None  # reaches past its sectors
        entries.append((b"N%d.PIC" % (i % 7), record, size))
    disc = sample.copy_to(tmp_path / "disc")
    (disc / "SSCG.PAK").write_bytes(sscg_archive(entries))

    one, one_folder = run_in(tool, tmp_path, "one", ONE, lambda f: None, "SSCG.PAK", cwd=disc)
    many, many_folder = run_in(tool, tmp_path, "many", MANY, lambda f: None, "SSCG.PAK", cwd=disc)

    assert (many.status, many.stdout) == (one.status, one.stdout)
    assert bitmaps_in(many_folder) == bitmaps_in(one_folder)
    assert len(bitmaps_in(one_folder)) == 7
    assert leftovers(many_folder) == []


def run_on_a_small_disc(tool, disc: Path, processors, tmp_path) -> tuple[Result, list[str], dict]:
    """The BGCG run from a folder that is, in a mount namespace of its own, a tmpfs with room
    for the executable and a few bitmaps. Returns the result, what the folder held afterwards
    and its bitmaps."""
    if shutil.which("unshare") is None:
        pytest.skip("needs unshare")
    probe = subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "true"],
                           capture_output=True, timeout=GUARD)
    if probe.returncode != 0:
        pytest.skip("no user namespaces here: " + probe.stderr.decode(errors="replace"))
    folder, saved = tmp_path / "mounted", tmp_path / "saved"
    folder.mkdir()
    saved.mkdir()
    size = os.path.getsize(tool.path) // 4096 * 4096 + 320 * 1024
    script = f"""
        set -e
        mount -t tmpfs -o size={size} tmpfs "$1"
        cp "$EXE" "$1/pak2bmp"
        set +e
        (cd "$2" && "$1/pak2bmp" BGCG.PAK >"$3/stdout")
        echo $? >"$3/status"
        ls -A "$1" >"$3/listing"
        cp "$1"/*.BMP "$3/saved/" 2>/dev/null
        exit 0
    """
    done = subprocess.run(
        ["unshare", "--user", "--map-root-user", "--mount", "sh", "-c", script, "sh",
         str(folder), str(disc), str(tmp_path)],
        env=dict(os.environ, EXE=str(tool.path), **processors),
        capture_output=True, timeout=GUARD,
    )
    assert done.returncode == 0, done.stderr
    result = Result(int((tmp_path / "status").read_text()), (tmp_path / "stdout").read_bytes(), b"")
    return result, (tmp_path / "listing").read_text().split(), bitmaps_in(saved)


@pytest.mark.skipif(WINDOWS, reason="a tmpfs in a mount namespace")
def test_a_disc_that_fills_up_in_the_middle(tool, sample, tmp_path):
    disc = sample.copy_to(tmp_path / "disc")
    damaged_bgcg(sample, disc)
    (tmp_path / "one").mkdir()
    (tmp_path / "many").mkdir()
    one, one_listing, one_bitmaps = run_on_a_small_disc(tool, disc, ONE, tmp_path / "one")
    many, many_listing, many_bitmaps = run_on_a_small_disc(tool, disc, MANY, tmp_path / "many")

    assert one.status == 1 and "file write error" in one.text
    assert 0 < len(one_bitmaps) < ranges_of("BGCG")
    # The same bytes shown, except for the folder each run's paths begin with.
    assert many.status == one.status
    assert shown(many, tmp_path / "many" / "mounted") == shown(one, tmp_path / "one" / "mounted")
    assert many_listing == one_listing
    assert many_bitmaps == one_bitmaps


@pytest.mark.skipif(WINDOWS, reason="POSIX signals")
def test_an_interrupted_run_leaves_the_first_bitmaps_whole(tool, sample, tmp_path):
    disc = sample.copy_to(tmp_path / "disc")
    damaged_bgcg(sample, disc)
    one, one_folder = run_in(tool, tmp_path, "one", ONE, lambda f: None, "BGCG.PAK", cwd=disc)
    whole = bitmaps_in(one_folder)
    names = sorted(whole)  # the walk's order

    folder = tool.folder
    process = subprocess.Popen([str(tool.path), "BGCG.PAK"], cwd=disc, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, env=dict(os.environ, **MANY))
    try:
        while process.poll() is None and not any(p.suffix == ".BMP" for p in folder.iterdir()):
            pass
        process.send_signal(signal.SIGINT)
        status = process.wait(timeout=GUARD)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()

    assert status == 128 + signal.SIGINT
    assert leftovers(folder) == []
    left = bitmaps_in(folder)
    # Renamed in the walk's order, so what stays is the first of them, each whole.
    assert 0 < len(left) < len(names)
    assert sorted(left) == names[: len(left)]
    assert [n for n, data in left.items() if data != whole[n]] == []
