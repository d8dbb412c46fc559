"""The tool as `cmake --install` lays it out, and what its own help says of its command line.

`installed` (a fixture of each test file) installs the build into a temporary prefix with the
build's CMake. The help texts are read from the installed program, so that the manual page and
the completion script are held against the tool itself, not against the tables they are made
from.
"""

import os
import re
import subprocess
from dataclasses import dataclass
from pathlib import Path

import pytest

RUN_TIMEOUT = 120
BUILD_DIR = Path(os.environ.get("PAK2BMP_BUILD_DIR", ""))
CMAKE = os.environ.get("PAK2BMP_CMAKE", "cmake")


@dataclass
class Installed:
    prefix: Path

    @property
    def exe(self) -> Path:
        return self.prefix / "bin" / "pak2bmp"

    @property
    def man_page(self) -> Path:
        return self.prefix / "share" / "man" / "man1" / "pak2bmp.1"

    @property
    def completion(self) -> Path:
        return self.prefix / "share" / "bash-completion" / "completions" / "pak2bmp"

    @property
    def readme(self) -> Path:
        return self.prefix / "share" / "doc" / "pak2bmp" / "README.md"

    def run(self, *args, cwd=None) -> subprocess.CompletedProcess:
        return subprocess.run([str(self.exe), *[str(a) for a in args]], cwd=cwd,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=RUN_TIMEOUT)


def install(prefix: Path) -> Installed:
    done = subprocess.run([CMAKE, "--install", str(BUILD_DIR), "--prefix", str(prefix)],
                          capture_output=True, text=True, timeout=RUN_TIMEOUT)
    assert done.returncode == 0, done.stdout + done.stderr
    return Installed(prefix)


@pytest.fixture(scope="module")
def installed(tmp_path_factory) -> Installed:
    return install(tmp_path_factory.mktemp("prefix") / "usr")


def help_commands(tool: Installed) -> list[str]:
    """The command words, as the overview's line of `help [extract|list|...]` names them."""
    done = tool.run("help")
    assert done.returncode == 0, done.stderr
    found = re.search(r"^  pak2bmp help \[([a-z|-]+)\]", done.stdout, re.MULTILINE)
    assert found, done.stdout
    return found.group(1).split("|")


def help_options(tool: Installed, command: str) -> list[list[str]]:
    """Each option of `pak2bmp help COMMAND`, as its spellings: [["-o", "--output"], ...]."""
    done = tool.run("help", command)
    assert done.returncode == 0, done.stderr
    options = []
    for line in done.stdout.splitlines():
        head = re.match(r"^  (-[-\w]*(?:, -[-\w]*)*)", line)
        if head:
            options.append(head.group(1).split(", "))
    assert options, done.stdout
    return options
