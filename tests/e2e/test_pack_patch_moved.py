"""`pak2bmp pack --relocate --image NEW_IMAGE --patch FILE` when files grow or move in the image:
the real xdelta3 rebuilds NEW_IMAGE from the source's data file and the patch byte for byte, and
the patch stays about as small as xdelta3's own search makes it. The images are those of
test_pack_relocate: closing padding, a free run, audio behind the data track, raw written as an
ISO."""

import subprocess
from pathlib import Path

import pytest

from extract_support import run, text
from test_pack_patch import XDELTA3, apply
from test_pack_relocate import KINDS, copy_for, grow, images
from walkers_disc import sample

__all__ = ["images", "sample"]  # the fixtures

# The image, the pictures grown (test_pack_relocate says where their archives go), the new
# image's name.
CASES = [
    ("iso with closing padding", ["TELOP000"], "new.iso"),  # grown into the padding
    ("iso with a free run", ["BGCG000"], "new.iso"),  # moved to the free run
    ("mode1 with a free run", ["BGCG000", "EVENT000"], "new.bin"),  # grown after, and moved
    ("mode2", ["BGCG000"], "new.bin"),  # moved to the end
    ("mode2 with audio in the bin", ["BGCG000"], "new.bin"),  # the audio moved back
    ("mode1", ["BGCG000"], "new.iso"),  # moved, and written in its cooked form
]


@pytest.mark.parametrize("name, stems, new", CASES,
                         ids=[f"{c[0]} to {c[2]}: {' '.join(c[1])}" for c in CASES])
def test_xdelta3_rebuilds_an_image_whose_files_moved(tmp_path, images, name, stems, new):
    kind = KINDS[name]
    copy_for(tmp_path, images, kind)
    for seed, stem in enumerate(stems):
        grow(tmp_path / "out", stem, seed + 3)
    result = run("pack", "--relocate", kind.source, "out", "--image", new, "--patch",
                 "game.xdelta", cwd=tmp_path)
    assert result.status == 0, text(result.stderr)
    assert "patch 'game.xdelta' (" in text(result.stdout)

    applied = apply(tmp_path, kind.data, "game.xdelta", "rebuilt")
    assert applied.returncode == 0, text(applied.stderr)
    assert (tmp_path / "rebuilt").read_bytes() == (tmp_path / new).read_bytes()

    subprocess.run([XDELTA3, "-e", "-9", "-S", "none", "-f", "-s", kind.data, new,
                    "theirs.xdelta"], cwd=tmp_path, check=True, capture_output=True, timeout=300)
    ours = (tmp_path / "game.xdelta").stat().st_size
    assert ours <= 1.3 * (tmp_path / "theirs.xdelta").stat().st_size

    # Bytes changed all over the source, in what the patch copies unseen: xdelta3 refuses it.
    source = bytearray((tmp_path / kind.data).read_bytes())
    for at in range(0, len(source), 4096):
        source[at] ^= 0x10
    (tmp_path / "damaged").write_bytes(bytes(source))
    refused = apply(tmp_path, "damaged", "game.xdelta", "rebuilt")
    assert refused.returncode != 0 and "checksum mismatch" in text(refused.stderr)
