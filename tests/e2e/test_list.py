"""`pak2bmp list`, end to end: what it prints, with and without --json, agrees with the manifest
that `extract` writes for the same sources, and it writes nothing."""

import json
import re
import shutil

from extract_support import manifest_of, run, text
from walkers_disc import sample

__all__ = ["sample"]  # the fixture

LINE = re.compile(r"^(\w+(?:~\d+)?)  (.*)  (\d+) \u00d7 (\d+)  offset (\d+)  length (\d+)  room \d+$")
SAME_FIELDS = ("stem", "unit", "item", "offset", "length", "crc32", "width", "height")


def _disc(tmp_path, sample):
    shutil.copytree(sample.disc, tmp_path / "disc")
    return tmp_path / "disc"


def test_list_and_list_json_agree_with_the_manifest(tmp_path, sample):
    _disc(tmp_path, sample)
    extracted = run("extract", "-o", "out", "disc", cwd=tmp_path)
    assert extracted.status == 0
    manifest = manifest_of(tmp_path / "out")
    before = sorted(p.name for p in tmp_path.iterdir())

    listed = run("list", "disc", cwd=tmp_path)
    as_json = run("list", "--json", "disc", cwd=tmp_path)

    assert listed.status == 0 and as_json.status == 0
    assert sorted(p.name for p in tmp_path.iterdir()) == before  # nothing written
    want = [(a["folder"], p["stem"], p["width"], p["height"], p["offset"], p["length"])
            for a in manifest["archives"] for p in a["pictures"]]
    lines = text(listed.stdout).splitlines()
    got = []
    for line in lines:
        m = LINE.match(line)
        assert m, line
        folder, stem, *numbers = m.groups()
        got.append((folder, stem, *map(int, numbers)))
    assert got == want

    listing = json.loads(as_json.stdout.decode("utf-8"))
    assert listing["sources"] == manifest["sources"]
    assert listing["options"]["only"] == []
    assert [a["folder"] for a in listing["archives"]] == [a["folder"] for a in manifest["archives"]]
    for mine, theirs in zip(listing["archives"], manifest["archives"]):
        assert (mine["size"], mine["crc32"], mine["path"]) == (
            theirs["size"], theirs["crc32"], theirs["path"])
        assert len(mine["pictures"]) == len(theirs["pictures"])
        for p, q in zip(mine["pictures"], theirs["pictures"]):
            assert {k: p[k] for k in SAME_FIELDS} == {k: q[k] for k in SAME_FIELDS}
            assert p.get("renamed_from") == q.get("renamed_from")
            assert (p["file"], p["status"]) == (None, "listed")


def test_list_names_skipped_units_and_takes_only(tmp_path, sample):
    disc = _disc(tmp_path, sample)
    # CHARCG too short for the first bundle's item count: every bundle is a skipped unit.
    (disc / "CHARCG.PAK").write_bytes((disc / "CHARCG.PAK").read_bytes()[:2048 + 2])

    result = run("list", "--only", "charcg,port", "disc", cwd=tmp_path)
    as_json = run("list", "--json", "--only", "charcg,port", "disc", cwd=tmp_path)

    assert result.status == 1 and as_json.status == 1
    lines = text(result.stdout).splitlines()
    skipped = [line for line in lines if ": skipped (" in line]
    assert skipped and all(re.match(r"CHARCG  CHARCG bundle \d+: skipped \(.+\)$", s)
                           for s in skipped)
    pictures = [line for line in lines if LINE.match(line)]
    assert {LINE.match(line).group(1) for line in pictures} == {"PORT"}
    assert len(pictures) + len(skipped) == len(lines)
    listing = json.loads(as_json.stdout.decode("utf-8"))
    assert listing["options"]["only"] == ["CHARCG", "PORT"]
    charcg = listing["archives"][0]
    assert charcg["pictures"] == []
    assert [f"CHARCG  {u['label']}: skipped ({u['reason']})" for u in charcg["skipped_units"]] \
        == skipped
