"""A run that runs out of memory: under a limit on its address space, pack of many edited
pictures and extract of a full disc end with status 1 and "pak2bmp: out of memory", and leave
no temporary file behind, whichever thread the allocation failed on.

POSIX builds only (the limit is RLIMIT_AS), and not the sanitizer build, whose shadow memory
needs more address space than any limit here allows."""

import os
import resource
import shutil
import subprocess
from pathlib import Path

import pytest
from PIL import Image

from conftest import EXE, WINDOWS
from extract_support import text
from walkers_disc import generator

pytestmark = pytest.mark.skipif(
    WINDOWS or os.environ.get("PAK2BMP_SANITIZED") == "1",
    reason="needs RLIMIT_AS, and address space the sanitizers take",
)

MEGABYTE = 1 << 20
OUT_OF_MEMORY = "pak2bmp: out of memory\n"
# BGCG pictures edited for pack: enough that re-encoding them needs far more than the limits
# below, which a pack of the unedited folder stays within.
EDITED_PICTURES = 400
RUN_TIMEOUT = 120
# The limits bracket where each run stops fitting on most systems: each run must either fit or
# end cleanly, and one at least must not fit.
PACK_LIMITS_MB = (40, 64, 128)
EXTRACT_LIMITS_MB = (16, 24, 32)


@pytest.fixture(scope="module")
def full_extract(tmp_path_factory):
    """A full-size disc and its extract as PNG (tests work on copies)."""
    root = tmp_path_factory.mktemp("full")
    subprocess.run([*generator(), "--scale", "full", str(root / "disc")], check=True,
                   capture_output=True, timeout=300)
    done = subprocess.run([EXE, "extract", "-q", "--no-gallery", "-o", "out", "disc"], cwd=root,
                          capture_output=True, timeout=RUN_TIMEOUT)
    assert done.returncode == 0, text(done.stderr)
    return root


def run_limited(limit_mb, *args, cwd):
    """The tool with at most `limit_mb` megabytes of address space."""
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (limit_mb * MEGABYTE, limit_mb * MEGABYTE))

    return subprocess.run([EXE, *args], cwd=cwd, preexec_fn=limit, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=RUN_TIMEOUT)


def temporary_files(folder: Path):
    return sorted(str(p) for p in folder.rglob(".*.tmp")) if folder.exists() else []


def ran_out_or_finished(done, folder: Path) -> bool:
    """True when the run ran out of memory cleanly, False when it finished; anything else (an
    abort, a temporary file left) fails the test."""
    assert temporary_files(folder) == []
    if done.returncode == 0:
        return False
    assert (done.returncode, text(done.stderr)) == (1, OUT_OF_MEMORY)
    return True


def edit(picture: Path):
    """Noise in the picture's own colours: re-encoded, its record is as large as records get
    (about a byte a pixel), and pack keeps every new record until it writes them."""
    image = Image.open(picture)
    noise = Image.frombytes("P", image.size, os.urandom(image.width * image.height))
    noise.putpalette(image.getpalette())
    noise.save(picture)


def test_pack_out_of_memory_removes_its_temporary_files(tmp_path, full_extract):
    shutil.copytree(full_extract / "disc", tmp_path / "disc")
    shutil.copytree(full_extract / "out", tmp_path / "out")
    for picture in sorted((tmp_path / "out" / "BGCG").glob("*.png"))[:EDITED_PICTURES]:
        edit(picture)
    ran_out = []
    for limit_mb in PACK_LIMITS_MB:
        new = tmp_path / f"new{limit_mb}"
        done = run_limited(limit_mb, "pack", "-j", "2", "disc", "out", "-o", new.name,
                           cwd=tmp_path)
        ran_out.append(ran_out_or_finished(done, new))
    assert any(ran_out), "pack fitted within every limit: the test proves nothing"


def test_extract_out_of_memory(tmp_path, full_extract):
    ran_out = []
    for limit_mb in EXTRACT_LIMITS_MB:
        out = tmp_path / f"out{limit_mb}"
        done = run_limited(limit_mb, "extract", "-j", "2", "-o", out.name,
                           full_extract / "disc", cwd=tmp_path)
        ran_out.append(ran_out_or_finished(done, out))
    assert any(ran_out), "extract fitted within every limit: the test proves nothing"
