"""What was edited in an extract: `pak2bmp status PICTURES` from the folder alone, and `extract`
refusing to write over an edited picture unless --force. The sample disc is extracted once; each
test works on a copy (shutil.copytree keeps the files' times, as a backup tool would)."""

import json
import os
import re
import shutil
import zlib
from pathlib import Path

import pytest
from PIL import Image

from conftest import WINDOWS
from extract_support import manifest_of, run, text
from walkers_disc import sample

__all__ = ["sample"]  # the fixture

SUMMARY = re.compile(r"^(\d+) edited, (\d+) deleted, (\d+) unknown; (\d+) picture files extracted$")


@pytest.fixture(scope="module")
def extracted(tmp_path_factory, sample):
    root = tmp_path_factory.mktemp("status")
    shutil.copytree(sample.disc, root / "disc")
    done = run("extract", "-q", "-o", "out", "disc", cwd=root)
    assert done.status == 0, text(done.stderr)
    return root


@pytest.fixture
def work(tmp_path, extracted):
    for name in ("disc", "out"):
        shutil.copytree(extracted / name, tmp_path / name)
    return tmp_path


def as_recorded(ns: int) -> int:
    """A file's time as the tool sees it: Windows keeps it in steps of 100 ns."""
    return ns // 100 * 100 if WINDOWS else ns


def written_files(out: Path) -> list[dict]:
    return [p for a in manifest_of(out)["archives"] for p in a["pictures"] if p["file"]]


def status(work: Path, *args):
    result = run("status", *args, "out", cwd=work)
    lines = text(result.stdout).splitlines()
    return result, lines


def repaint(path: Path, colour=(248, 0, 248)):
    image = Image.open(path).convert("RGB")
    image.paste(colour, (0, 0, min(8, image.width), min(4, image.height)))
    image.save(path)


def same_size_edit(path: Path, keep_time=False):
    """Other bytes of the same length: only a read tells, as the time changed. With `keep_time`
    the time is put back as it was, as no editor does."""
    data = bytearray(path.read_bytes())
    data[-20] ^= 0x01
    times = path.stat()
    path.write_bytes(bytes(data))
    if keep_time:
        os.utime(path, ns=(times.st_atime_ns, times.st_mtime_ns))


def test_the_manifest_records_each_file_as_written(work):
    out = work / "out"
    files = written_files(out)
    assert files
    for picture in files:
        data = (out / picture["file"]).read_bytes()
        assert picture["file_size"] == len(data)
        assert picture["file_crc32"] == zlib.crc32(data)
        assert picture["file_time_ns"] == as_recorded((out / picture["file"]).stat().st_mtime_ns)


def test_a_fresh_extract_has_nothing_to_report(work):
    result, lines = status(work)
    assert result.status == 0, text(result.stderr)
    assert lines == [f"0 edited, 0 deleted, 0 unknown; {len(written_files(work / 'out'))} "
                     "picture files extracted"]
    assert result.stderr == b""


def test_edited_deleted_and_unknown_files_are_listed(work):
    out = work / "out"
    telop = out / "TELOPCG"
    repaint(telop / "TELOP003.png")  # another size
    same_size_edit(out / "BGCG" / "BGCG002.png")
    (telop / "TELOP001.png").unlink()
    # Only touched, or written again with the same bytes: not edited.
    os.utime(telop / "TELOP000.png", ns=(1, 1_000_000_000))
    (telop / "TELOP002.png").write_bytes((telop / "TELOP002.png").read_bytes())
    shutil.copy(telop / "TELOP002.png", telop / "TELOP002 copy.png")
    (telop / "OTHER.BMP").write_bytes(b"BM")
    (telop / "notes.txt").write_text("not a picture")
    (telop / "layers.psd").write_bytes(b"8BPS")
    (telop / "sub.png").mkdir()

    result, lines = status(work)
    assert result.status == 0, text(result.stderr)
    assert lines[:-1] == [
        "edited  BGCG/BGCG002.png",
        "deleted TELOPCG/TELOP001.png",
        "edited  TELOPCG/TELOP003.png",
        "unknown TELOPCG/OTHER.BMP",
        "unknown TELOPCG/TELOP002 copy.png",
    ]
    files = len(written_files(out))
    assert lines[-1] == f"2 edited, 1 deleted, 2 unknown; {files} picture files extracted"

    result, _ = status(work, "--json")
    assert result.status == 0
    assert json.loads(text(result.stdout)) == {
        "edited": ["BGCG/BGCG002.png", "TELOPCG/TELOP003.png"],
        "deleted": ["TELOPCG/TELOP001.png"],
        "unknown": ["TELOPCG/OTHER.BMP", "TELOPCG/TELOP002 copy.png"],
        "conflicts": [],
        "files": files,
    }


def test_a_file_under_its_name_in_another_letter_case_is_that_file(work):
    # The same bytes under another spelling are the file as extract wrote it; so is TELOP000.png
    # with a copy of itself beside it.
    telop = work / "out" / "TELOPCG"
    shutil.copy(telop / "TELOP000.png", telop / "TELOP000.PNG")
    (telop / "TELOP001.png").rename(telop / "TELOP001.tmp")
    (telop / "TELOP001.tmp").rename(telop / "telop001.Png")
    result, lines = status(work)
    assert result.status == 0
    assert lines[:-1] == []
    repaint(telop / "telop001.Png")
    result, lines = status(work)
    assert lines[:-1] == ["edited  TELOPCG/telop001.Png"]


def test_two_edits_of_one_picture_are_a_conflict_in_json_too(work):
    telop = work / "out" / "TELOPCG"
    repaint(telop / "TELOP003.png")
    Image.open(telop / "TELOP000.png").save(telop / "TELOP003.bmp", format="BMP")
    result, lines = status(work)
    assert result.status == 0
    assert lines[-1].startswith("2 edited, 0 deleted, 0 unknown, 1 in conflict; ")
    result, _ = status(work, "--json")
    assert json.loads(text(result.stdout))["conflicts"] == [
        {"picture": "TELOPCG/TELOP003", "files": ["TELOPCG/TELOP003.bmp", "TELOPCG/TELOP003.png"]}]


def test_a_file_written_in_the_manifests_own_tick_is_always_read(work):
    # A file whose time is the manifest's could have been edited right after the manifest was
    # written without its time changing: its size and time prove nothing.
    out = work / "out"
    picture = next(p for p in written_files(out) if p["file"] == "TELOPCG/TELOP003.png")
    os.utime(out / "manifest.json", ns=(picture["file_time_ns"], picture["file_time_ns"]))
    same_size_edit(out / "TELOPCG" / "TELOP003.png", keep_time=True)
    assert as_recorded((out / "TELOPCG" / "TELOP003.png").stat().st_mtime_ns) == \
        picture["file_time_ns"]
    result, lines = status(work)
    assert result.status == 0
    assert lines[0] == "edited  TELOPCG/TELOP003.png"


def test_a_copy_without_the_times_is_read_whole_and_still_right(work, tmp_path):
    shutil.copytree(work / "out", tmp_path / "plain", copy_function=shutil.copyfile)
    repaint(tmp_path / "plain" / "PORT" / "PORT01.png")
    result = run("status", "plain", cwd=tmp_path)
    assert result.status == 0
    lines = text(result.stdout).splitlines()
    assert lines[:-1] == ["edited  PORT/PORT01.png"]
    assert SUMMARY.match(lines[-1]).group(1, 2, 3) == ("1", "0", "0")


def test_a_manifest_of_an_earlier_version_says_what_it_lacks(work):
    path = work / "out" / "manifest.json"
    manifest = manifest_of(work / "out")
    for archive in manifest["archives"]:
        for picture in archive["pictures"]:
            for key in ("file_size", "file_crc32", "file_time_ns"):
                picture.pop(key, None)
    path.write_text(json.dumps(manifest), encoding="utf-8")
    files = len(written_files(work / "out"))
    result, lines = status(work)
    assert result.status == 1
    assert lines == [f"0 edited, 0 deleted, 0 unknown; {files} picture files extracted"]
    assert re.fullmatch(
        rf"pak2bmp: 'out[/\\]manifest\.json' records no size and CRC-32 of {files} of its files "
        r"\(an earlier version of pak2bmp wrote it\), so whether they were edited can't be told; "
        r"extract again into a new folder to record them\n", text(result.stderr)), \
        text(result.stderr)
    # pack still reads it.
    assert run("pack", "disc", "out", "-o", "new", cwd=work).status == 0


def test_status_needs_a_folder(work):
    result = run("status", cwd=work)
    assert result.status == 2
    assert text(result.stderr).startswith("pak2bmp: status needs PICTURES\n")


def test_a_folder_without_a_manifest_is_refused(work):
    (work / "out" / "manifest.json").unlink()
    result, _ = status(work)
    assert result.status == 1
    assert re.match(r"pak2bmp: cannot read 'out[/\\]manifest\.json': ", text(result.stderr))
    (work / "out" / "manifest.json").write_text('{"tool": "other"}')
    result, _ = status(work)
    assert result.status == 1
    assert "is not a manifest of extract" in text(result.stderr)


def snapshot(out: Path) -> dict:
    return {p.relative_to(out).as_posix(): (p.read_bytes(), p.stat().st_mtime_ns)
            for p in sorted(out.rglob("*")) if p.is_file()}


def test_extract_refuses_to_write_over_edits_and_writes_nothing(work):
    out = work / "out"
    repaint(out / "TELOPCG" / "TELOP003.png")
    same_size_edit(out / "BGCG" / "BGCG002.png")
    (out / "TELOPCG" / "TELOP001.png").unlink()  # deleted: nothing to lose
    before = snapshot(out)
    result = run("extract", "-q", "-o", "out", "disc", cwd=work)
    assert result.status == 1
    sep = r"[/\\]"
    assert re.fullmatch(
        rf"pak2bmp: 'out{sep}BGCG{sep}BGCG002\.png' was edited since it was extracted; move it "
        r"away or use --force\n"
        rf"pak2bmp: 'out{sep}TELOPCG{sep}TELOP003\.png' was edited since it was extracted; move "
        r"it away or use --force\n", text(result.stderr)), text(result.stderr)
    assert result.stdout == b""
    assert snapshot(out) == before  # the pictures, manifest.json and index.html


def test_extract_over_an_unchanged_or_unrelated_folder_goes_ahead(work):
    out = work / "out"
    assert run("extract", "-q", "-o", "out", "disc", cwd=work).status == 0
    # Edits where this run writes nothing: other archives, the other format.
    repaint(out / "TELOPCG" / "TELOP003.png")
    assert run("extract", "-q", "--only", "bgcg", "-o", "out", "disc", cwd=work).status == 0
    assert run("extract", "-q", "-o", "out2", "disc", cwd=work).status == 0
    repaint(work / "out2" / "TELOPCG" / "TELOP003.png")
    assert run("extract", "-q", "--format", "bmp", "-o", "out2", "disc", cwd=work).status == 0
    assert Image.open(work / "out2" / "TELOPCG" / "TELOP003.png").getpixel((0, 0)) == \
        (248, 0, 248)


def test_force_overwrites_the_edits_and_leaves_other_files_alone(work, extracted):
    out = work / "out"
    repaint(out / "TELOPCG" / "TELOP003.png")
    (out / "TELOPCG" / "TELOP003 mine.png").write_bytes(b"kept")
    (out / "notes.txt").write_text("kept")
    result = run("extract", "-q", "--force", "-o", "out", "disc", cwd=work)
    assert result.status == 0, text(result.stderr)
    original = extracted / "out" / "TELOPCG" / "TELOP003.png"
    assert (out / "TELOPCG" / "TELOP003.png").read_bytes() == original.read_bytes()
    assert (out / "TELOPCG" / "TELOP003 mine.png").read_bytes() == b"kept"
    assert (out / "notes.txt").read_text() == "kept"
    result, lines = status(work)
    assert lines[:-1] == ["unknown TELOPCG/TELOP003 mine.png"]
