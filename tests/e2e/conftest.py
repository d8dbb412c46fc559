"""Shared fixtures of the end-to-end tests.

The tests run the real executable on real files in a temporary directory. The executable writes
its bitmaps next to itself, so every test works on its own copy of it.

Environment:
  PAK2BMP_EXE     the executable under test (pak2bmp, or pak2bmp.exe for the Windows build)
  PAK2BMP_RUNNER  a command that runs it, such as "wine"; empty for a native build

The Windows build runs as on a Japanese Windows: Wine takes its ANSI code page from the Unix
locale, and ja_JP.UTF-8 gives code page 932.
"""

import os
import shlex
import shutil
import subprocess
from dataclasses import dataclass
from pathlib import Path

import pytest

EXE = os.environ.get("PAK2BMP_EXE", "")
RUNNER = shlex.split(os.environ.get("PAK2BMP_RUNNER", ""))
# The Windows build spells paths the Windows way and prints Shift-JIS; the POSIX build UTF-8.
WINDOWS = EXE.lower().endswith(".exe")
ENCODING = "cp932" if WINDOWS else "utf-8"
RUN_TIMEOUT = 120


@dataclass
class Result:
    status: int
    stdout: bytes
    stderr: bytes

    @property
    def text(self) -> str:
        """Standard output decoded as the platform prints it, Windows line ends folded."""
        out = self.stdout.decode(ENCODING)
        return out.replace("\r\n", "\n") if WINDOWS else out


@dataclass
class Tool:
    """A private copy of the executable in `folder`, where its bitmaps appear."""

    path: Path
    folder: Path

    def run(self, *args, cwd=None, env=None, stdin=subprocess.DEVNULL) -> Result:
        done = subprocess.run(
            [*RUNNER, str(self.path), *[str(a) for a in args]],
            cwd=cwd or self.folder,
            env=env,
            stdin=stdin,
            capture_output=True,
            timeout=RUN_TIMEOUT,
        )
        return Result(done.returncode, done.stdout, done.stderr)

    def bitmaps(self) -> list[str]:
        return sorted(p.name for p in self.folder.iterdir() if p.suffix.upper() == ".BMP")


JAPANESE_LOCALE = "ja_JP.UTF-8"
# A Western Windows: code page 1252.
WESTERN_LOCALE = "en_US.UTF-8"


@pytest.fixture(scope="session", autouse=True)
def japanese_code_page(tmp_path_factory):
    """For the Windows build, every program of the session runs under the Japanese locale.
    Where the system lacks it or the Western one, both are compiled once into a folder of the
    session (the system's own are not searched once LOCPATH is set)."""
    if not WINDOWS:
        yield
        return
    saved = {k: os.environ.get(k) for k in ("LANG", "LC_ALL", "LOCPATH")}
    listed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    if "ja_JP.utf8" not in listed or "en_US.utf8" not in listed:
        folder = tmp_path_factory.mktemp("locale")
        for name in (JAPANESE_LOCALE, WESTERN_LOCALE):
            source = name.split(".")[0]
            made = subprocess.run(
                ["localedef", "-i", source, "-f", "UTF-8", str(folder / name)],
                capture_output=True,
                text=True,
            )
            if not (folder / name / "LC_CTYPE").exists():
                pytest.fail(f"cannot make the locale {name}: {made.stderr}")
        os.environ["LOCPATH"] = str(folder)
    os.environ["LANG"] = JAPANESE_LOCALE
    os.environ.pop("LC_ALL", None)
    yield
    for key, value in saved.items():
        if value is None:
            os.environ.pop(key, None)
        else:
            os.environ[key] = value


def system_path(path: Path, env=None) -> str:
    """An absolute path as the program takes it: for Wine, its Windows name. winepath names the
    part of it that is plain ASCII, and the rest is appended, so that no encoding of winepath's
    output comes into it."""
    if not WINDOWS:
        return str(path)
    base = path
    while not str(base).isascii():
        base = base.parent
    done = subprocess.run(
        ["winepath", "-w", str(base)],
        env=env,
        capture_output=True,
        timeout=RUN_TIMEOUT,
        stdin=subprocess.DEVNULL,
    )
    assert done.returncode == 0, done.stderr
    head = done.stdout.decode("ascii").strip().rstrip("\\")
    return "\\".join([head, *path.relative_to(base).parts])


def locale_env(name: str) -> dict:
    """The environment of a run under the locale `name` (for Wine: its code page)."""
    env = {k: v for k, v in os.environ.items() if k != "LC_ALL"}
    env["LANG"] = name
    return env


@pytest.fixture
def tool(tmp_path) -> Tool:
    if not EXE:
        pytest.fail("PAK2BMP_EXE is not set")
    folder = tmp_path / "bin"
    folder.mkdir()
    copy = folder / Path(EXE).name
    shutil.copy2(EXE, copy)
    return Tool(copy, folder)
