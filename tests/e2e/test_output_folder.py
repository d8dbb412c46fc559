"""The bitmaps go beside the real executable: not into the current folder, the archive's folder
or the folder of a symbolic link that started it."""

import os
import subprocess

import pytest

from conftest import RUN_TIMEOUT, WINDOWS
from walkers_disc import sample

__all__ = ["sample"]  # the fixture

pytestmark = pytest.mark.skipif(WINDOWS, reason="the Windows build has test_module_file_name")


def bitmaps(folder):
    return sorted(p.name for p in folder.iterdir() if p.suffix.upper() == ".BMP")


@pytest.mark.parametrize("started_as", ["symlink", "path_search"])
def test_bitmaps_go_beside_the_real_executable(tool, sample, tmp_path, started_as):
    disc = sample.copy_to(tmp_path / "disc")
    elsewhere = tmp_path / "elsewhere"
    links = tmp_path / "links"
    elsewhere.mkdir()
    links.mkdir()
    (links / "p2b").symlink_to(tool.path)
    env = dict(os.environ)
    if started_as == "symlink":
        argv0 = str(links / "p2b")
    else:
        argv0 = "p2b"
        env["PATH"] = f"{links}{os.pathsep}{env.get('PATH', '')}"

    done = subprocess.run([argv0, str(disc / "port.pak")], cwd=elsewhere, env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=RUN_TIMEOUT)

    assert done.returncode == 0, done.stdout
    expected = sorted(o["name"] for o in sample.category("PORT")["outputs"])
    assert bitmaps(tool.folder) == expected
    assert bitmaps(elsewhere) == bitmaps(links) == bitmaps(disc) == []
