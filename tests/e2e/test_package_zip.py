"""The Windows .zip of a release (PAK2BMP_ZIP, made by tools/release.sh; tools/ci/package.sh
runs this file): its name carries the version, it holds pak2bmp.exe and README.txt side by
side, the README as Windows text, and the .exe, unpacked, runs under Wine (PAK2BMP_WINE) on
the sample disc."""

import os
import re
import shlex
import shutil
import subprocess
import zipfile
from pathlib import Path

import pytest

from walkers_disc import sample

__all__ = ["sample"]  # the fixture

ZIP = Path(os.environ.get("PAK2BMP_ZIP", ""))
WINE = shlex.split(os.environ.get("PAK2BMP_WINE", "wine"))
README = Path(__file__).resolve().parents[2] / "README.md"
PROJECT = Path(__file__).resolve().parents[2] / "CMakeLists.txt"


@pytest.fixture(scope="module")
def unpacked(tmp_path_factory) -> Path:
    if not ZIP.is_file():
        pytest.fail(f"no .zip at PAK2BMP_ZIP ({ZIP})")
    folder = tmp_path_factory.mktemp("zip")
    with zipfile.ZipFile(ZIP) as archive:
        assert archive.testzip() is None
        archive.extractall(folder)
    return folder


def wine(*args, cwd) -> subprocess.CompletedProcess:
    return subprocess.run([*WINE, *[str(a) for a in args]], cwd=cwd, capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=120)


def test_it_is_named_for_the_version_and_holds_the_exe_and_the_readme():
    version = re.search(r"project\(pak2bmp VERSION (\S+)", PROJECT.read_text()).group(1)
    assert ZIP.name == f"pak2bmp-{version}-win64.zip"
    with zipfile.ZipFile(ZIP) as archive:
        assert sorted(archive.namelist()) == ["README.txt", "pak2bmp.exe"]


def test_the_readme_is_windows_text(unpacked):
    text = (unpacked / "README.txt").read_bytes()
    assert text.startswith(b"\xef\xbb\xbf")  # UTF-8, as Notepad then reads it on any Windows
    body = text[3:]
    assert b"\n" in body and body.count(b"\n") == body.count(b"\r\n")
    assert body.replace(b"\r\n", b"\n") == README.read_bytes()


def test_the_exe_runs_under_wine_on_the_sample_disc(unpacked, tmp_path, sample):
    exe = unpacked / "pak2bmp.exe"
    version = re.search(r"project\(pak2bmp VERSION (\S+)", PROJECT.read_text()).group(1)
    done = wine(exe, "--version", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert done.stdout.decode().split() == ["pak2bmp", version]

    shutil.copytree(sample.disc, tmp_path / "disc")
    done = wine(exe, "extract", "-q", "-o", "out", "disc", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    pictures = [p for p in (tmp_path / "out").rglob("*.png")]
    assert pictures and (tmp_path / "out" / "manifest.json").is_file()
