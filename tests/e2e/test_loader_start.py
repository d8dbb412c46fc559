"""Started through the dynamic loader (`/lib64/ld-linux-x86-64.so.2 ./pak2bmp ...`), the system
names the loader as the running program; the bitmaps must still go beside the program's own
file, never into the loader's folder."""

import subprocess
from pathlib import Path

import pytest

from conftest import RUN_TIMEOUT, WINDOWS
from walkers_disc import sample

__all__ = ["sample"]  # the fixture

pytestmark = pytest.mark.skipif(WINDOWS, reason="the POSIX dynamic loader")

PT_INTERP = 3


def interpreter(executable: Path) -> str:
    """The loader a 64-bit ELF program names in its PT_INTERP header."""
    data = executable.read_bytes()
    if data[:5] != b"\x7fELF\x02":
        pytest.skip("not a 64-bit ELF program")
    phoff = int.from_bytes(data[32:40], "little")
    phentsize = int.from_bytes(data[54:56], "little")
    for i in range(int.from_bytes(data[56:58], "little")):
        at = phoff + i * phentsize
        if int.from_bytes(data[at : at + 4], "little") == PT_INTERP:
            offset = int.from_bytes(data[at + 8 : at + 16], "little")
            size = int.from_bytes(data[at + 32 : at + 40], "little")
            return data[offset : offset + size].rstrip(b"\0").decode()
    pytest.skip("a static program has no loader")


def bitmaps(folder: Path) -> list[str]:
    return sorted(p.name for p in folder.iterdir() if p.suffix.upper() == ".BMP")


@pytest.mark.parametrize("started_as", ["./pak2bmp", "bin/pak2bmp", "links/p2b"],
                         ids=["from its folder", "from elsewhere", "through a link"])
def test_the_bitmaps_go_beside_the_program_not_the_loader(tool, sample, tmp_path, started_as):
    loader = interpreter(tool.path)
    (tmp_path / "links").mkdir()
    (tmp_path / "links" / "p2b").symlink_to(tool.path)
    cwd = tool.folder if started_as.startswith("./") else tmp_path
    loader_folder = Path(loader).resolve().parent
    before = bitmaps(loader_folder)

    done = subprocess.run([loader, started_as, str(sample.disc / "PORT.PAK")], cwd=cwd,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=RUN_TIMEOUT)

    assert done.returncode == 0, done.stdout
    assert bitmaps(tool.folder) == sorted(o["name"] for o in sample.category("PORT")["outputs"])
    assert bitmaps(tmp_path) == bitmaps(tmp_path / "links") == []
    assert bitmaps(loader_folder) == before
