"""The tool's output on a terminal.

`script` gives the program a pty. For the Windows build under Wine that pty is a console (the
program writes there with WriteConsoleW), and the text must arrive as correct Japanese in the
terminal's UTF-8, although the ANSI code page is not Japanese.
"""

import os
import re
import shlex
import shutil
import subprocess

import pytest

from conftest import RUN_TIMEOUT, RUNNER, WINDOWS
from walkers_disc import sample

__all__ = ["sample"]  # the fixture

# Cursor movement to the right stands for blanks; every other control sequence is dropped.
CURSOR_RIGHT = re.compile(rb"\x1b\[(\d*)C")
CONTROL_SEQUENCE = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")


def _on_terminal(tool, *args, cwd, japanese_code_page=False) -> tuple[int, str]:
    if shutil.which("script") is None:
        pytest.skip("needs script")
    command = shlex.join([*RUNNER, str(tool.path), *[str(a) for a in args]])
    # A UTF-8 terminal; for the Windows build a Western code page unless asked otherwise (the
    # session's locale, ja_JP.UTF-8, gives 932).
    env = dict(os.environ)
    if not japanese_code_page:
        env = {k: v for k, v in env.items() if k not in ("LOCPATH", "LC_ALL")}
        env["LANG"] = "C.UTF-8"
    done = subprocess.run(
        ["script", "-qfec", command, "/dev/null"],
        cwd=cwd,
        env=env,
        stdin=subprocess.DEVNULL,
        capture_output=True,
        timeout=RUN_TIMEOUT,
    )
    screen = CURSOR_RIGHT.sub(lambda m: b" " * int(m.group(1) or 1), done.stdout)
    screen = CONTROL_SEQUENCE.sub(b"", screen)
    return done.returncode, screen.decode("utf-8")


def test_the_messages_read_as_japanese_on_the_terminal(tool, tmp_path):
    status, screen = _on_terminal(tool, "GAME.PAK", cwd=tmp_path)
    assert status == 1
    assert screen.replace("\r", "") == "GAME は変換できません。\n"

    (tmp_path / "PORT.PAK").write_bytes(b"")
    status, screen = _on_terminal(tool, "PORT.PAK", cwd=tmp_path)
    assert status == 1
    assert screen.replace("\r", "") == "1ST.BINが見つかりません。\n"


def test_a_japanese_path_in_a_message_reads_as_japanese_on_the_terminal(tool, tmp_path):
    # On Windows the path's bytes are in the ANSI code page (932 here) and are converted from it.
    folder = tmp_path / "データ"
    folder.mkdir()
    (folder / "1ST.BIN").write_bytes(bytes(131072 + 81920))
    separator = "\\" if WINDOWS else "/"
    status, screen = _on_terminal(
        tool, f"データ{separator}port", cwd=tmp_path, japanese_code_page=True
    )
    assert status == 1
    assert screen.replace("\r", "") == f"データ{separator}PORT.PAK を読めません。\n"


def test_the_countdown_and_the_completion_line_on_the_terminal(tool, sample):
    status, screen = _on_terminal(tool, sample.disc / "TELOPCG.PAK", cwd=tool.folder)
    assert status == 0
    # Each count ends in a carriage return and the next one overwrites it; the completion line
    # begins on a line of its own.
    lines = re.sub(r"\r+\n", "\n", screen).split("\n")
    counts = [c for c in lines[0].split("\r") if c]
    assert counts and counts[-1] == "  0"
    assert all(re.fullmatch(r"[ \d]{3}", c) for c in counts), counts
    assert lines[1:] == ["completed!", ""]
