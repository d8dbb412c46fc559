"""With no argument on POSIX the archive is asked for with zenity. A zenity that fails (no
display server answers, it crashes, it ends with an error status) is not a cancel: the run
prints its usage on standard error, as when no dialog can be shown at all, and standard output
stays silent. A cancel stays quiet."""

import os
import shutil
import stat
from pathlib import Path

import pytest

from conftest import WINDOWS

pytestmark = pytest.mark.skipif(WINDOWS, reason="zenity is the POSIX dialog")


def fake_zenity(folder: Path, body: str) -> Path:
    folder.mkdir()
    script = folder / "zenity"
    script.write_text("#!/bin/sh\n" + body + "\n", encoding="utf-8")
    script.chmod(script.stat().st_mode | stat.S_IXUSR)
    return folder


def session(**changes) -> dict:
    env = dict(os.environ, WAYLAND_DISPLAY="")
    env.update(changes)
    return env


def assert_usage(result):
    assert (result.status, result.stdout) == (1, b"")
    assert result.stderr.startswith(b"usage: pak2bmp ") and result.stderr.count(b"\n") == 1


@pytest.mark.parametrize(
    "body, cancelled",
    [
        ("exit 1", True),
        ('echo "Gtk-WARNING: cannot open display: $DISPLAY" >&2; exit 1', False),
        ("exit 5", False),
        ("kill -KILL $$", False),
    ],
    ids=["cancelled", "no display", "error status", "killed"],
)
def test_a_failed_zenity_prints_the_usage(tool, tmp_path, body, cancelled):
    bin_dir = fake_zenity(tmp_path / "fakebin", body)
    result = tool.run(cwd=tmp_path, env=session(DISPLAY=":99", PATH=str(bin_dir)))
    if cancelled:
        assert (result.status, result.stdout, result.stderr) == (1, b"", b"")
    else:
        assert_usage(result)
    assert tool.bitmaps() == []


def test_the_real_zenity_without_a_display_server_prints_the_usage(tool, tmp_path):
    if shutil.which("zenity") is None:
        pytest.skip("needs zenity")
    # A display number no server listens on.
    number = next(n for n in range(250, 1000) if not Path(f"/tmp/.X11-unix/X{n}").exists())
    assert_usage(tool.run(cwd=tmp_path, env=session(DISPLAY=f":{number}")))
