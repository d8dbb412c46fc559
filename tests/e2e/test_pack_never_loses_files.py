"""`pak2bmp pack` never deletes or overwrites a file of the user's: not what stands under -o, not
DISC reached through a path that doesn't exist yet, not an earlier pack in NEW_DISC (or an
earlier --image and its cue sheet) when the new files can't all take their names, and not when
the run is interrupted while they do. NEW_DISC holds the whole earlier set or the whole new one,
and a run that fails leaves no folder it made."""

import os
import random
import re
import shutil
import signal
import stat
import subprocess
import time
from pathlib import Path

import pytest
from PIL import Image

from conftest import EXE, RUNNER, WINDOWS
from extract_support import run, text
from test_pack import DISC_FILES, copy_extract, extracted, file_of, noise
from test_pack_image import copy_images, edit_caption, make_image_tool
from walkers_disc import sample

__all__ = ["sample", "extracted"]  # the fixtures

TEMPORARY = re.compile(r"^\.pak2bmp-.*\.tmp$")


def contents(folder: Path) -> dict[str, bytes]:
    """Every entry of a folder: a file's bytes, or "folder"."""
    return {p.name: (b"folder" if p.is_dir() else p.read_bytes()) for p in folder.iterdir()}


def edit(out: Path, stem: str, seed: int):
    path = file_of(out, stem)
    image = Image.open(path)
    noise(*image.size, seed, colours=200).save(path)


def break_a_picture(out: Path):
    path = file_of(out, "BGCG001")
    noise(*Image.open(path).size, 1, colours=300).save(path)


def earlier_and_later(tmp_path, extracted) -> tuple[dict, dict]:
    """NEW_DISC ("nd") holding an earlier pack, the pictures edited again since, and the set a
    pack of them gives (made in "later", then put away)."""
    out = copy_extract(tmp_path, extracted)
    edit(out, "BGCG000", 1)
    edit(out, "TELOP000", 1)
    assert run("pack", "disc", "out", "-o", "nd", cwd=tmp_path).status == 0
    edit(out, "BGCG000", 2)
    edit(out, "TELOP000", 2)
    assert run("pack", "disc", "out", "-o", "later", cwd=tmp_path).status == 0
    later = contents(tmp_path / "later")
    shutil.rmtree(tmp_path / "later")
    earlier = contents(tmp_path / "nd")
    assert earlier != later and sorted(earlier) == sorted(DISC_FILES)
    return earlier, later


# --- what stands under -o -----------------------------------------------------------------------

def a_file(tmp_path):
    (tmp_path / "thesis.txt").write_bytes(b"three years of work")
    return "thesis.txt"


def a_link_to_a_file(tmp_path):
    (tmp_path / "thesis.txt").write_bytes(b"three years of work")
    (tmp_path / "lnk").symlink_to("thesis.txt")
    return "lnk"


def a_dangling_link(tmp_path):
    (tmp_path / "lnk").symlink_to("nowhere")
    return "lnk"


OUTPUT_IS_NOT_A_FOLDER = {"a file": a_file}
if not WINDOWS:  # links made from Linux are no Windows links
    OUTPUT_IS_NOT_A_FOLDER |= {"a link to a file": a_link_to_a_file,
                               "a dangling link": a_dangling_link}
RUNS = {
    "a failed run": lambda out: break_a_picture(out),
    "a dry run": None,
    "a good run": lambda out: edit(out, "BGCG000", 1),
}


@pytest.mark.parametrize("run_kind", RUNS)
@pytest.mark.parametrize("case", OUTPUT_IS_NOT_A_FOLDER)
def test_an_output_that_is_not_a_folder_is_refused_and_kept(tmp_path, extracted, case, run_kind):
    out = copy_extract(tmp_path, extracted)
    if RUNS[run_kind]:
        RUNS[run_kind](out)
    output = OUTPUT_IS_NOT_A_FOLDER[case](tmp_path)
    before = {p.name: (os.readlink(p) if p.is_symlink() else p.read_bytes())
              for p in tmp_path.iterdir() if p.name not in ("disc", "out")}
    dry = ["--dry-run"] if run_kind == "a dry run" else []
    result = run("pack", "disc", "out", "-o", output, *dry, cwd=tmp_path)
    assert (result.status, text(result.stderr), result.stdout) == (
        1, f"pak2bmp: '{output}' is a file, not a folder\n", b"")
    after = {p.name: (os.readlink(p) if p.is_symlink() else p.read_bytes())
             for p in tmp_path.iterdir() if p.name not in ("disc", "out")}
    assert after == before


# --- DISC through a path that is not there yet --------------------------------------------------

SEP = "\\" if WINDOWS else "/"


@pytest.mark.parametrize("output", [
    f"disc{SEP}nothere{SEP}..",
    f"disc{SEP}a{SEP}b{SEP}..{SEP}..",
    f"new{SEP}..{SEP}disc",
    f"disc{SEP}.",
])
def test_the_disc_reached_through_folders_not_made_yet_is_refused(tmp_path, extracted, output):
    out = copy_extract(tmp_path, extracted)
    edit(out, "BGCG000", 1)
    before = contents(tmp_path / "disc")
    result = run("pack", "disc", "out", "-o", output, cwd=tmp_path)
    assert result.status == 1
    assert text(result.stderr) == (f"pak2bmp: the output folder '{output}' is the disc folder "
                                   "itself; choose another with -o\n")
    assert contents(tmp_path / "disc") == before
    assert sorted(p.name for p in tmp_path.iterdir()) == ["disc", "out"]


# --- a failed run leaves no folder it made ------------------------------------------------------

@pytest.mark.parametrize("output", ["new", f"np{SEP}a{SEP}b", f"np{SEP}x{SEP}..{SEP}b"])
def test_a_failed_run_leaves_no_folder_it_made(tmp_path, extracted, output):
    out = copy_extract(tmp_path, extracted)
    break_a_picture(out)
    if "x" in output:
        (tmp_path / "np").mkdir()  # there before: it stays, empty
    result = run("pack", "disc", "out", "-o", output, cwd=tmp_path)
    assert result.status == 1
    expected = ["disc", "np", "out"] if "x" in output else ["disc", "out"]
    assert sorted(p.name for p in tmp_path.iterdir()) == expected
    if "x" in output:
        assert list((tmp_path / "np").iterdir()) == []


# --- the new set takes its names as one ---------------------------------------------------------

def folder_under(path: Path):
    path.unlink()
    path.mkdir()
    (path / "keep").write_bytes(b"mine")


def read_only(path: Path):
    path.chmod(stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)  # as files copied off a CD are


# Where the new files can't all take their names, NEW_DISC keeps the earlier set whole. A
# read-only file is replaced on POSIX (renaming over it is allowed) and not on Windows.
TARGETS = {
    "a folder under 1ST.BIN": ("1ST.BIN", folder_under, False),
    "a folder under BGCG.PAK": ("BGCG.PAK", folder_under, False),
    "a folder under SSCG.PAK": ("SSCG.PAK", folder_under, False),
    "a read-only file": ("SSCG.PAK", read_only, not WINDOWS),
}


@pytest.mark.parametrize("case", TARGETS)
def test_the_new_files_replace_the_earlier_ones_all_or_none(tmp_path, extracted, case):
    name, spoil, replaced = TARGETS[case]
    earlier, later = earlier_and_later(tmp_path, extracted)
    nd = tmp_path / "nd"
    spoil(nd / name)
    before = contents(nd)
    result = run("pack", "disc", "out", "-o", "nd", cwd=tmp_path)
    if replaced:
        assert result.status == 0, text(result.stderr)
        assert contents(nd) == later
    else:
        assert result.status == 1
        assert re.fullmatch(rf"pak2bmp: cannot write 'nd[/\\]{re.escape(name)}': a folder or a "
                            r"read-only file stands under that name\n", text(result.stderr)), \
            text(result.stderr)
        assert contents(nd) == before
        if name != "1ST.BIN":
            assert contents(nd)["1ST.BIN"] == earlier["1ST.BIN"]
    for path in nd.iterdir():
        path.chmod(stat.S_IRWXU)


@pytest.fixture(scope="module")
def image_root(tmp_path_factory, sample):
    root = tmp_path_factory.mktemp("images")
    shutil.copytree(sample.disc, root / "disc")
    subprocess.run(["xorriso", "-as", "mkisofs", "-no-pad", "-o", str(root / "disc.iso"),
                    str(root / "disc")], check=True, capture_output=True, timeout=300)
    subprocess.run([*make_image_tool(), "--mode", "1", "--cue", str(root / "mode1.cue"),
                    str(root / "disc.iso"), str(root / "mode1.bin")],
                   check=True, capture_output=True, timeout=300)
    done = run("extract", "-q", "--no-gallery", "-o", "out", "disc", cwd=root)
    assert done.status == 0, text(done.stderr)
    return root


@pytest.mark.parametrize("spoil", ["a folder", "a read-only file"])
def test_a_cue_sheet_that_cannot_be_replaced_keeps_the_earlier_image(tmp_path, image_root,
                                                                      spoil):
    out = copy_images(tmp_path, image_root, "1")
    edit_caption(out)
    assert run("pack", "mode1.cue", "out", "--image", "prev.bin", cwd=tmp_path).status == 0
    caption = file_of(out, "TELOP000")
    Image.open(caption).transpose(Image.Transpose.FLIP_TOP_BOTTOM).save(caption)
    assert run("pack", "mode1.cue", "out", "--image", "later.bin", cwd=tmp_path).status == 0
    later = (tmp_path / "later.bin").read_bytes()
    cue = tmp_path / "prev.cue"
    if spoil == "a folder":
        cue.unlink()
        cue.mkdir()
    else:
        read_only(cue)
    before = {n: (tmp_path / n).read_bytes() for n in ("prev.bin",)}
    result = run("pack", "mode1.cue", "out", "--image", "prev.bin", cwd=tmp_path)
    cue.chmod(stat.S_IRWXU)
    if spoil == "a read-only file" and not WINDOWS:
        assert result.status == 0, text(result.stderr)
        assert later != before["prev.bin"]
        assert (tmp_path / "prev.bin").read_bytes() == later
    else:
        assert result.status == 1
        assert "prev.cue" in text(result.stderr), text(result.stderr)
        assert (tmp_path / "prev.bin").read_bytes() == before["prev.bin"]
    assert not [p.name for p in tmp_path.iterdir() if TEMPORARY.match(p.name)]


# --- an interruption while the files take their names --------------------------------------------

RENAME_CALLS = "rename,renameat,renameat2"
RENAME_DELAY_US = 50_000


def traced_pid(pid_file: Path, tracer: subprocess.Popen) -> int:
    """The pid of the program under strace, which its shell wrote before it became the program."""
    while not pid_file.exists() or not pid_file.read_text().strip():
        if tracer.poll() is not None:
            pytest.fail("strace ended before its program started")
        time.sleep(0.001)
    return int(pid_file.read_text())


def renames_logged(log: Path) -> int:
    return log.read_text().count("rename") if log.exists() else 0


@pytest.mark.skipif(WINDOWS or not shutil.which("strace"), reason="strace runs POSIX programs")
def test_an_interrupted_run_leaves_the_whole_earlier_set_or_the_whole_new_one(tmp_path,
                                                                              extracted):
    # Every rename made slow, and the run stopped by SIGTERM after a chosen number of them (or
    # before the first, while the files are being written): NEW_DISC is then as it was before
    # the run, and with no NEW_DISC before, there is none after.
    earlier, later = earlier_and_later(tmp_path, extracted)
    shutil.copytree(tmp_path / "nd", tmp_path / "earlier")
    rng = random.Random(21)
    total = 2 * len(DISC_FILES)  # each old file moved aside, each new one into its name
    interrupted = 0
    chosen = []
    for attempt in range(20):
        shutil.rmtree(tmp_path / "nd", ignore_errors=True)
        there_before = attempt % 2 == 0
        if there_before:
            shutil.copytree(tmp_path / "earlier", tmp_path / "nd")
        # Without NEW_DISC there are no old files to move aside: half the renames. Every fifth
        # run is stopped before the first, while the files are still being written.
        after = 0 if attempt % 5 == 0 else rng.randrange(1, total if there_before else total // 2)
        chosen.append(after)
        log = tmp_path / "strace.log"
        log.unlink(missing_ok=True)
        pid_file = tmp_path / "pid"
        pid_file.unlink(missing_ok=True)
        tracer = subprocess.Popen(
            ["strace", "-f", "-qq", "-o", str(log), "-e", f"trace={RENAME_CALLS}",
             "-e", f"inject={RENAME_CALLS}:delay_exit={RENAME_DELAY_US}",
             "sh", "-c", 'echo $$ > pid && exec "$0" pack disc out -o nd', EXE],
            cwd=tmp_path, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        child = traced_pid(pid_file, tracer)
        if after == 0:
            while not any(TEMPORARY.match(p.name) for p in (tmp_path / "nd").glob("*")):
                assert tracer.poll() is None, "the run wrote no temporary file"
                time.sleep(0.001)
        else:
            while renames_logged(log) < after and tracer.poll() is None:
                time.sleep(0.001)
        os.kill(child, signal.SIGTERM)
        status = tracer.wait(timeout=60)
        state = contents(tmp_path / "nd") if (tmp_path / "nd").exists() else None
        if status == 0:  # done before the signal came
            assert state == later, attempt
        else:
            assert status == 128 + signal.SIGTERM, (attempt, status)
            assert state == (earlier if there_before else None), (attempt, after)
            interrupted += 1
        leftovers = [p.name for p in (tmp_path / "nd").glob("*") if TEMPORARY.match(p.name)]
        assert leftovers == []
    # The renames are slow enough for every signal to come before the last one.
    assert interrupted == len(chosen)


def test_loose_files_that_cannot_take_their_names_keep_the_earlier_image_too(tmp_path,
                                                                              image_root):
    # --image and -o together are one set: the image, its sheet and the loose files.
    out = copy_images(tmp_path, image_root, "1")
    edit_caption(out)
    assert run("pack", "mode1.cue", "out", "--image", "prev.bin", "-o", "nd",
               cwd=tmp_path).status == 0
    caption = file_of(out, "TELOP000")
    Image.open(caption).transpose(Image.Transpose.FLIP_TOP_BOTTOM).save(caption)
    folder_under(tmp_path / "nd" / "SSCG.PAK")
    before = {n: (tmp_path / n).read_bytes() for n in ("prev.bin", "prev.cue")}
    loose = contents(tmp_path / "nd")
    result = run("pack", "mode1.cue", "out", "--image", "prev.bin", "-o", "nd", cwd=tmp_path)
    assert result.status == 1
    assert re.fullmatch(r"pak2bmp: cannot write 'nd[/\\]SSCG\.PAK': a folder or a read-only file "
                        r"stands under that name\n", text(result.stderr)), text(result.stderr)
    assert {n: (tmp_path / n).read_bytes() for n in ("prev.bin", "prev.cue")} == before
    assert contents(tmp_path / "nd") == loose
    assert not [p.name for p in tmp_path.iterdir() if TEMPORARY.match(p.name)]
