"""The command line and the run, end to end: the real executable on real files.

Every expected message is written as text and compared with standard output decoded strictly in
the platform's encoding, so that a wrong byte fails. Paths in messages follow the platform's
rules: on Windows the whole path is upper-cased, on POSIX only the base name.
"""

import os
import stat
import subprocess
from pathlib import Path

import pytest

from conftest import WINDOWS

REFUSED = " は変換できません。\n"
INDEX_MISSING = "1ST.BINが見つかりません。\n"
INDEX_TOO_SHORT = "1ST.BIN is too short.\n"
UNREADABLE = " を読めません。\n"
COMPLETED = "\ncompleted!\n"
DIALOG_FILTER = "--file-filter=ミルトナの画像ファイル | *.[Pp][Aa][Kk]"

INDEX_OFFSET = 131072  # where the index block begins in 1ST.BIN
INDEX_SIZE = 81920
# The block offset of the closing entry of each category's sector table.
TABLE_END = {"BGCG": 48356, "EVENTCG": 55848, "CHARCG": 48430, "PORT": 4452, "TELOPCG": 78892}
CATEGORIES = [*TABLE_END, "SSCG"]
SSCG_DIRECTORY = 1280  # an SSCG archive begins with its directory; all zero: no entries

posix_only = pytest.mark.skipif(WINDOWS, reason="POSIX path and dialog rules")


def shown(directory: str, name: str) -> str:
    """How a message names `name` in `directory` as typed."""
    return (directory.upper() if WINDOWS else directory) + name


def index_file(folder: Path, size: int = INDEX_OFFSET + INDEX_SIZE, name: str = "1ST.BIN"):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(bytes(size))


def archive_file(folder: Path, name: str, size: int = SSCG_DIRECTORY):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(bytes(size))


def listing(*folders: Path) -> dict:
    return {str(f): sorted(p.name for p in f.iterdir()) for f in folders}


def assert_run(result, status: int, text: str):
    assert (result.status, result.text) == (status, text)
    if not WINDOWS:  # Wine may add notes of its own on standard error
        assert result.stderr == b""


def environment(**changes) -> dict:
    env = dict(os.environ)
    for key, value in changes.items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    return env


# The category check comes first: no file is looked at, so the same message comes whether or not
# 1ST.BIN and the archive exist.
@pytest.mark.parametrize("with_files", [False, True], ids=["no files", "files present"])
@pytest.mark.parametrize(
    "typed, message",
    [
        ("disc/bgcg1.pak", shown("disc/", "BGCG1") + REFUSED),
        ("disc/sscgx.pak", shown("disc/", "SSCGX") + REFUSED),
        ("", REFUSED),
        (".pak", REFUSED),
        ("disc/.bgcg", shown("disc/", "") + REFUSED),
    ],
)
def test_refused_before_any_file_is_opened(tool, tmp_path, typed, message, with_files):
    disc = tmp_path / "disc"
    disc.mkdir()
    if with_files:
        index_file(disc)
        for name in ("BGCG1.PAK", "SSCGX.PAK", ".bgcg", "BGCG.PAK"):
            archive_file(disc, name)
    before = listing(tool.folder, disc)
    assert_run(tool.run(typed, cwd=tmp_path), 1, message)
    assert listing(tool.folder, disc) == before


@pytest.mark.parametrize("category", CATEGORIES)
def test_index_missing_comes_before_the_archive(tool, tmp_path, category):
    archive_file(tmp_path / "disc", category + ".PAK")
    assert_run(tool.run(f"disc/{category.lower()}.pak", cwd=tmp_path), 1, INDEX_MISSING)


@pytest.mark.parametrize("typed", ["disc/port.pak", "disc/Port.xyz", "disc/port.pak.old"])
def test_archive_missing_is_named_with_pak(tool, tmp_path, typed):
    index_file(tmp_path / "disc")
    assert_run(tool.run(typed, cwd=tmp_path), 1, shown("disc/", "PORT.PAK") + UNREADABLE)


def test_an_archive_that_is_a_folder_is_unreadable(tool, tmp_path):
    index_file(tmp_path / "disc")
    (tmp_path / "disc" / "SSCG.PAK").mkdir()
    assert_run(tool.run("disc/sscg.pak", cwd=tmp_path), 1, shown("disc/", "SSCG.PAK") + UNREADABLE)


def test_a_1st_bin_that_is_a_folder_is_missing(tool, tmp_path):
    (tmp_path / "disc" / "1ST.BIN").mkdir(parents=True)
    archive_file(tmp_path / "disc", "SSCG.PAK")
    assert_run(tool.run("disc/sscg.pak", cwd=tmp_path), 1, INDEX_MISSING)


def test_archive_missing_in_the_current_directory(tool, tmp_path):
    index_file(tmp_path)
    assert_run(tool.run("eventcg", cwd=tmp_path), 1, "EVENTCG.PAK" + UNREADABLE)


# A 1ST.BIN must supply every byte of the run's sector table, up to the closing entry's second
# byte; the check stands between the missing 1ST.BIN and the missing archive.
@pytest.mark.parametrize("category", TABLE_END)
def test_index_too_short_for_the_table(tool, tmp_path, category):
    disc = tmp_path / "disc"
    whole = INDEX_OFFSET + TABLE_END[category] + 2
    index_file(disc, whole - 1)
    assert_run(tool.run(f"disc/{category}.PAK", cwd=tmp_path), 1, INDEX_TOO_SHORT)
    index_file(disc, whole)
    assert_run(tool.run(f"disc/{category}.PAK", cwd=tmp_path), 1,
               shown("disc/", f"{category}.PAK") + UNREADABLE)


@pytest.mark.parametrize("index_size", [0, INDEX_OFFSET + INDEX_SIZE], ids=["empty", "whole"])
def test_sscg_needs_only_a_1st_bin_that_opens(tool, tmp_path, index_size):
    index_file(tmp_path / "disc", index_size)
    archive_file(tmp_path / "disc", "SSCG.PAK")
    assert_run(tool.run("disc/sscg.pak", cwd=tmp_path), 0, COMPLETED)


@pytest.mark.parametrize(
    "typed",
    ["disc/sscg.pak", "disc/SSCG", "disc/Sscg.dat", "disc/sscg.pak.old", "./disc/sscg.pak",
     "../run/disc/sscg.pak"],
)
def test_a_complete_run(tool, tmp_path, typed):
    run = tmp_path / "run"
    index_file(run / "disc")
    archive_file(run / "disc", "SSCG.PAK")
    assert_run(tool.run(typed, cwd=run), 0, COMPLETED)


def test_a_dot_in_a_directory_name_does_not_cut_the_path(tool, tmp_path):
    disc = tmp_path / "game.v2" / "disc"
    index_file(disc)
    archive_file(disc, "SSCG.PAK")
    assert_run(tool.run("game.v2/disc/sscg.pak", cwd=tmp_path), 0, COMPLETED)


def test_the_mode_argument_and_later_ones_change_nothing_else(tool, tmp_path):
    index_file(tmp_path / "disc")
    archive_file(tmp_path / "disc", "SSCG.PAK")
    for extra in (["x"], ["X"], ["-X", "more", "args"], [""]):
        assert_run(tool.run("disc/sscg.pak", *extra, cwd=tmp_path), 0, COMPLETED)


@posix_only
def test_files_are_found_in_any_letter_case(tool, tmp_path):
    disc = tmp_path / "disc"
    index_file(disc, name="1st.bin")
    archive_file(disc, "Sscg.Pak")
    assert_run(tool.run("disc/SSCG.PAK", cwd=tmp_path), 0, COMPLETED)


@posix_only
def test_the_directory_keeps_its_case_on_posix(tool, tmp_path):
    index_file(tmp_path / "disc")
    archive_file(tmp_path / "disc", "PORT.PAK")
    assert_run(tool.run("DISC/port.pak", cwd=tmp_path), 1, INDEX_MISSING)
    (tmp_path / "Disc").mkdir()
    index_file(tmp_path / "Disc")
    assert_run(tool.run("Disc/port.pak", cwd=tmp_path), 1, "Disc/PORT.PAK" + UNREADABLE)


@posix_only
def test_messages_are_utf8_bytes(tool, tmp_path):
    result = tool.run("disc/bgcg1.pak", cwd=tmp_path)
    assert result.stdout == "disc/BGCG1 は変換できません。\n".encode("utf-8")


@posix_only
def test_output_directory_comes_from_the_executable_not_argv0(tool, tmp_path):
    """Started through a symlink and by a PATH search, from another directory."""
    disc = tmp_path / "data"
    index_file(disc)
    archive_file(disc, "SSCG.PAK")
    elsewhere = tmp_path / "elsewhere"
    links = tmp_path / "links"
    elsewhere.mkdir()
    links.mkdir()
    (links / "p2b").symlink_to(tool.path)
    before = listing(tool.folder, disc, elsewhere, links)
    for argv0, env in ((str(links / "p2b"), None), ("p2b", environment(PATH=str(links)))):
        done = subprocess.run([argv0, str(disc / "sscg.pak")], cwd=elsewhere, env=env,
                              capture_output=True, timeout=60)
        assert (done.returncode, done.stdout, done.stderr) == (0, COMPLETED.encode(), b"")
    assert listing(tool.folder, disc, elsewhere, links) == before


@posix_only
@pytest.mark.parametrize(
    "changes",
    [
        {"DISPLAY": None, "WAYLAND_DISPLAY": None},
        {"DISPLAY": "", "WAYLAND_DISPLAY": ""},
        {"DISPLAY": ":0", "PATH": "/nonexistent"},  # a session, but no zenity
    ],
    ids=["no session", "empty session", "no zenity"],
)
def test_no_argument_and_no_dialog_prints_the_usage(tool, tmp_path, changes):
    result = tool.run(cwd=tmp_path, env=environment(**changes))
    assert (result.status, result.stdout) == (1, b"")
    assert result.stderr.startswith(b"usage: pak2bmp ")
    assert result.stderr.endswith(b"\n") and result.stderr.count(b"\n") == 1


def fake_zenity(folder: Path, answer: str, status: int) -> Path:
    """A zenity that writes its arguments, one a line, to args.txt and answers as told."""
    folder.mkdir()
    script = folder / "zenity"
    script.write_text(
        "#!/bin/sh\n"
        f'for a in "$@"; do printf "%s\\n" "$a"; done > "{folder}/args.txt"\n'
        f"printf '%s\\n' '{answer}'\n"
        f"exit {status}\n",
        encoding="utf-8",
    )
    script.chmod(script.stat().st_mode | stat.S_IXUSR)
    return folder


@posix_only
@pytest.mark.parametrize(
    "answer, status, exit_status, text",
    [
        ("disc/sscg.xyz", 0, 0, COMPLETED),  # a typed name: the extension plays no part
        ("disc/bgcg1.pak", 0, 1, "disc/BGCG1" + REFUSED),
        ("disc/sscg.pak", 1, 1, ""),  # cancelled: nothing is printed
        ("", 0, 1, ""),  # nothing chosen
    ],
    ids=["chosen", "refused", "cancelled", "empty"],
)
def test_the_dialog(tool, tmp_path, answer, status, exit_status, text):
    index_file(tmp_path / "disc")
    archive_file(tmp_path / "disc", "SSCG.PAK")
    bin_dir = fake_zenity(tmp_path / "fakebin", answer, status)
    env = environment(DISPLAY=":99", WAYLAND_DISPLAY=None, PATH=str(bin_dir))
    assert_run(tool.run(cwd=tmp_path, env=env), exit_status, text)
    args = (bin_dir / "args.txt").read_text(encoding="utf-8").splitlines()
    assert args == ["--file-selection", DIALOG_FILTER]
