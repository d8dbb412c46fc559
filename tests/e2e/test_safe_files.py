"""What the run does with the files around it, on POSIX: a bitmap never goes through a link or
into a FIFO that stands under its name, two runs into one folder never mix their bitmaps, an
interrupted run leaves no half-written or temporary file, and an archive or 1ST.BIN that is not a
regular file is refused at once instead of hanging the run or reading as endless zeros.

Every run is bounded by a timeout, but only as a guard: each case here ends at once.
"""

import os
import shutil
import signal
import subprocess
import time
from pathlib import Path

import pytest

from conftest import WINDOWS, Result
from walkers_disc import (
    SECTOR,
    completed,
    countdown,
    ranges_of,
    sample,
    sector_archive,
    with_table,
)

__all__ = ["sample"]  # the fixture

pytestmark = pytest.mark.skipif(WINDOWS, reason="POSIX links, FIFOs, devices and signals")

GUARD = 20  # seconds: far more than any run here takes
INDEX_MISSING = "1ST.BINが見つかりません。\n"
UNREADABLE = " を読めません。\n"
WRITE_FAILED = "file write error.[{}]\n"
PALETTE_CREATE_FAILED = "file create errror.[{}]\n"


def run(tool, *args, cwd, **popen) -> Result:
    done = subprocess.run([str(tool.path), *map(str, args)], cwd=cwd, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=GUARD, **popen)
    return Result(done.returncode, done.stdout, done.stderr)


def temporary_files(folder: Path) -> list[str]:
    return sorted(p.name for p in folder.iterdir() if p.name.endswith(".tmp"))


def bitmaps_of(folder: Path) -> dict[str, bytes]:
    return {p.name: p.read_bytes() for p in folder.iterdir() if p.suffix == ".BMP"}


def reference(tool, disc: Path, archive: str, *mode) -> dict[str, bytes]:
    """The bitmaps of a run on its own, which the folder is emptied of again."""
    result = run(tool, archive, *mode, cwd=disc)
    assert result.status == 0, result.text
    found = bitmaps_of(tool.folder)
    for name in found:
        (tool.folder / name).unlink()
    return found


# --- what stands under a bitmap's name ---------------------------------------------------------

def test_a_link_under_a_bitmaps_name_is_replaced_not_followed(tool, sample, tmp_path):
    victim = tmp_path / "victim.txt"
    victim.write_bytes(b"someone else's file\n")
    (tool.folder / "PORT00.BMP").symlink_to(victim)

    result = run(tool, "PORT.PAK", cwd=sample.disc)

    assert result.status == 0, result.text
    assert victim.read_bytes() == b"someone else's file\n"
    bitmap = tool.folder / "PORT00.BMP"
    assert not bitmap.is_symlink() and bitmap.is_file()
    assert bitmap.read_bytes() == reference(tool, sample.disc, "PORT.PAK")["PORT00.BMP"]


def test_a_fifo_under_a_bitmaps_name_is_replaced(tool, sample):
    fifo = tool.folder / "PORT01.BMP"
    os.mkfifo(fifo)

    result = run(tool, "PORT.PAK", cwd=sample.disc)

    assert result.status == 0, result.text
    assert fifo.is_file()
    assert fifo.read_bytes() == reference(tool, sample.disc, "PORT.PAK")["PORT01.BMP"]
    assert temporary_files(tool.folder) == []


# --- inputs that are not regular files ---------------------------------------------------------

def disc_with(sample, tmp_path, name: str, make) -> Path:
    """A copy of the sample disc with `name` replaced by what `make(path)` puts there."""
    disc = sample.copy_to(tmp_path / "disc")
    (disc / name).unlink()
    make(disc / name)
    return disc


@pytest.mark.parametrize(
    "name, make, archive, message",
    [
        ("PORT.PAK", os.mkfifo, "PORT.PAK", "PORT.PAK" + UNREADABLE),
        ("1ST.BIN", os.mkfifo, "PORT.PAK", INDEX_MISSING),
        ("BGCG.PAK", lambda p: p.symlink_to("/dev/zero"), "BGCG.PAK", "BGCG.PAK" + UNREADABLE),
    ],
    ids=["fifo archive", "fifo 1ST.BIN", "dev zero archive"],
)
def test_an_input_that_is_not_a_regular_file_is_refused_at_once(
    tool, sample, tmp_path, name, make, archive, message
):
    disc = disc_with(sample, tmp_path, name, make)
    result = run(tool, archive, cwd=disc)
    assert (result.status, result.text) == (1, message)
    assert tool.bitmaps() == []


# --- two runs at once --------------------------------------------------------------------------

WIDE_COPIES = 100  # 640-pixel pictures: each mode writes them differently


def wide_disc(sample, tmp_path) -> Path:
    """The sample disc with a BGCG archive of large pictures, which both modes write (at
    different sizes), so that two runs at once spend their time writing the same files: the first
    WIDE_COPIES ranges hold the sample's first picture (640 pixels wide), the others a small
    one."""
    disc = sample.copy_to(tmp_path / "wide")
    wide, picture = sample.range_record("BGCG", 0)
    assert sample.manifest["pictures"][picture]["width"] == 640
    small, _ = sample.range_record("BGCG", 5)
    records = [wide if k < WIDE_COPIES else small for k in range(ranges_of("BGCG"))]
    sectors, placements, at = [], {}, 0
    for record in records:
        sectors.append(at)
        placements[at] = record
        at += -(-len(record) // SECTOR)
    sectors.append(at)
    (disc / "BGCG.PAK").write_bytes(sector_archive(placements, at))
    (disc / "1ST.BIN").write_bytes(with_table(sample.read("1ST.BIN"), "BGCG", sectors))
    return disc


def test_two_runs_into_one_folder_never_mix_a_bitmap(tool, sample, tmp_path):
    """A true-colour run is paused in the middle of a bitmap while a palette run goes through the
    whole archive, then resumed: the worst overlap two runs can have, every time."""
    disc = wide_disc(sample, tmp_path)
    palette = reference(tool, disc, "BGCG.PAK")
    truecolour = reference(tool, disc, "BGCG.PAK", "x")
    assert palette.keys() == truecolour.keys()
    assert palette["BGCG000.BMP"] != truecolour["BGCG000.BMP"]

    for _ in range(3):
        first = subprocess.Popen([str(tool.path), "BGCG.PAK", "x"], cwd=disc,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        try:
            assert pause_while_writing(first, tool.folder, truecolour)
            second = run(tool, "BGCG.PAK", cwd=disc)
            first.send_signal(signal.SIGCONT)
            assert (first.wait(timeout=GUARD), second.status) == (0, 0)
        finally:
            if first.poll() is None:
                first.kill()
                first.wait()
        found = bitmaps_of(tool.folder)
        assert found.keys() == palette.keys()
        mixed = [n for n, data in found.items() if data not in (palette[n], truecolour[n])]
        assert mixed == []
        assert temporary_files(tool.folder) == []


# --- interruption ------------------------------------------------------------------------------

def stop(process) -> bool:
    """Stops the process and waits until it stands still; False if it ended first."""
    process.send_signal(signal.SIGSTOP)
    stat = Path(f"/proc/{process.pid}/stat")
    while True:
        try:
            state = stat.read_text().rsplit(")", 1)[1].split()[0]
        except (FileNotFoundError, ProcessLookupError):
            return False
        if state in "TtZX":
            return state in "Tt"
        time.sleep(0.0001)


def writing(folder: Path, complete: dict[str, bytes]) -> bool:
    """Whether a bitmap is being written into the folder: a temporary file stands there, or a
    bitmap that is started but not whole."""
    for path in folder.iterdir():
        if path.name.endswith(".tmp"):
            return True
        if path.name in complete and 0 < path.stat().st_size < len(complete[path.name]):
            return True
    return False


def any_whole(folder: Path, complete: dict[str, bytes]) -> bool:
    return any(p.name in complete and p.stat().st_size == len(complete[p.name])
               for p in folder.iterdir())


def pause_while_writing(process, folder: Path, complete: dict[str, bytes],
                        after_first: bool = False) -> bool:
    """Stops the run, again and again, until it stands still in the middle of a bitmap (with
    `after_first`, one that follows a bitmap already whole); False if it ended first."""
    deadline = time.monotonic() + GUARD
    while time.monotonic() < deadline:
        if not stop(process):
            return False
        if writing(folder, complete) and (not after_first or any_whole(folder, complete)):
            return True
        process.send_signal(signal.SIGCONT)
        time.sleep(0.001)
    return False


@pytest.mark.parametrize("signal_number", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP],
                         ids=["SIGTERM", "SIGINT", "SIGHUP"])
def test_an_interrupted_run_leaves_only_whole_bitmaps(tool, sample, tmp_path, signal_number):
    """The run is paused in the middle of a bitmap that follows one already written, then sent
    the signal: it arrives while a bitmap is being written."""
    disc = wide_disc(sample, tmp_path)
    whole = reference(tool, disc, "BGCG.PAK")

    process = subprocess.Popen([str(tool.path), "BGCG.PAK"], cwd=disc,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    try:
        assert pause_while_writing(process, tool.folder, whole, after_first=True), \
            "the run ended before it was seen writing"
        process.send_signal(signal_number)
        process.send_signal(signal.SIGCONT)
        status = process.wait(timeout=GUARD)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()

    assert status == 128 + signal_number
    assert temporary_files(tool.folder) == []
    found = bitmaps_of(tool.folder)
    assert 0 < len(found) < len(whole)
    assert [n for n, data in found.items() if data != whole[n]] == []


# --- a folder that can't take the bitmaps ------------------------------------------------------

def in_private_mount(tool, disc: Path, mount: str, tmp_path) -> tuple[Result, list[str], Path]:
    """Runs the tool from a folder that is, in a mount namespace of its own, a fresh mount made by
    the shell command `mount` (with "$FOLDER" standing for it). Returns the result, what the
    folder held afterwards, and the folder (its bitmaps copied out to `tmp_path`/saved)."""
    if shutil.which("unshare") is None:
        pytest.skip("needs unshare")
    folder = tmp_path / "mounted"
    saved = tmp_path / "saved"
    folder.mkdir()
    saved.mkdir()
    script = f"""
        set -e
        FOLDER="$1"
        {mount}
        set +e
        (cd "$2" && "$FOLDER/pak2bmp" BGCG.PAK >"$3/stdout")
        echo $? >"$3/status"
        ls -A "$FOLDER" >"$3/listing"
        cp "$FOLDER"/*.BMP "$3/saved/" 2>/dev/null
        exit 0
    """
    probe = subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "true"],
                           capture_output=True, timeout=GUARD)
    if probe.returncode != 0:
        pytest.skip("no user namespaces here: " + probe.stderr.decode(errors="replace"))
    done = subprocess.run(
        ["unshare", "--user", "--map-root-user", "--mount", "sh", "-c", script, "sh",
         str(folder), str(disc), str(tmp_path)],
        env=dict(os.environ, EXE=str(tool.path)),
        capture_output=True, timeout=GUARD,
    )
    assert done.returncode == 0, done.stderr
    result = Result(int((tmp_path / "status").read_text()), (tmp_path / "stdout").read_bytes(),
                    b"")
    return result, (tmp_path / "listing").read_text().split(), folder


def test_a_read_only_folder_keeps_the_create_message(tool, sample, tmp_path):
    result, listing, folder = in_private_mount(
        tool, sample.disc,
        'cp "$EXE" "$FOLDER/pak2bmp"; mount --bind "$FOLDER" "$FOLDER";'
        ' mount -o remount,bind,ro "$FOLDER"',
        tmp_path)
    first = sample.category("BGCG")["countdown"][0]
    assert (result.status, result.text) == (
        1, countdown([first]) + PALETTE_CREATE_FAILED.format(f"{folder}/BGCG000.BMP"))
    assert listing == ["pak2bmp"]


def test_a_full_file_system_keeps_the_write_message(tool, sample, tmp_path):
    # Room for the executable and a few of the bitmaps.
    size = os.path.getsize(tool.path) // 4096 * 4096 + 256 * 1024
    result, listing, folder = in_private_mount(
        tool, sample.disc,
        f'mount -t tmpfs -o size={size} tmpfs "$FOLDER"; cp "$EXE" "$FOLDER/pak2bmp"',
        tmp_path)
    whole = reference(tool, sample.disc, "BGCG.PAK")
    names = sorted(whole)
    written = sorted(n for n in listing if n.endswith(".BMP"))
    assert written == names[: len(written)] and 0 < len(written) < len(names)
    failed = names[len(written)]
    shown = sample.category("BGCG")["countdown"][: len(written) + 1]
    assert (result.status, result.text) == (
        1, countdown(shown) + WRITE_FAILED.format(f"{folder}/{failed}"))
    assert [n for n in listing if n.endswith(".tmp")] == []
    saved = bitmaps_of(tmp_path / "saved")
    assert saved.keys() == set(written)
    assert [n for n, data in saved.items() if data != whole[n]] == []
