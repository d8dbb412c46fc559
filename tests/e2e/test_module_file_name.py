"""The Windows build writes its bitmaps beside the .exe, which the module file name says, also
when it was started by a bare name found on PATH, so that argument 0 holds no folder at all."""

import subprocess

import pytest

from conftest import RUN_TIMEOUT, RUNNER, WINDOWS, Result
from walkers_disc import sample

__all__ = ["sample"]  # the fixture

pytestmark = pytest.mark.skipif(not WINDOWS, reason="starts the program through cmd.exe")


def _windows_name(path) -> str:
    done = subprocess.run(["winepath", "-w", str(path)], capture_output=True, timeout=RUN_TIMEOUT)
    assert done.returncode == 0, done.stderr
    return done.stdout.decode().strip()


def test_started_by_a_bare_name_the_bitmaps_go_beside_the_exe(tool, sample, tmp_path):
    disc = sample.copy_to(tmp_path / "disc")
    # No quotes inside: Wine passes the command to cmd.exe as one quoted argument.
    command = f"set PATH={_windows_name(tool.folder)};%PATH%&& {tool.path.name} PORT.PAK"
    done = subprocess.run(
        [*RUNNER, "cmd", "/c", command],
        cwd=disc,
        stdin=subprocess.DEVNULL,
        capture_output=True,
        timeout=RUN_TIMEOUT,
    )
    result = Result(done.returncode, done.stdout, done.stderr)
    assert result.status == 0, result.text
    assert result.text.endswith("\ncompleted!\n")
    assert tool.bitmaps() and all(name.startswith("PORT") for name in tool.bitmaps())
    assert not [p.name for p in disc.iterdir() if p.suffix.upper() == ".BMP"]
