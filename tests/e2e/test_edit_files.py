"""The files people save, found as `pack` and `status` find them: a picture's file by its name
in any letter case, as .png or .bmp; two different edits of one picture, a stray picture file
(with the nearest picture's name) and files of other kinds; the folder of a second source; and
several folders of edits over one extract, with and without their own manifests. Each case runs
status and pack on the same folders, so that the two are held to the same rules."""

import json
import re
import shutil
from pathlib import Path

import pytest
from PIL import Image

from conftest import WINDOWS
from extract_support import manifest_of, run, text
from test_pack import extracted
from walkers_disc import sample

__all__ = ["sample", "extracted"]  # the fixtures

SEP = r"[/\\]"
REPORTED = re.compile(r"^(\w+/[\w~]+): \d+ colours?, record", re.M)


def repaint(image: Image.Image, colour) -> Image.Image:
    image = image.convert("RGB")
    image.paste(colour, (0, 0, min(8, image.width), min(4, image.height)))
    return image


def repaint_in_place(path: Path, colour=(248, 0, 248)):
    repaint(Image.open(path), colour).save(path)


def telop(folder: Path, name="TELOP002.png") -> Path:
    return folder / "TELOPCG" / name


def original(root: Path) -> Image.Image:
    return Image.open(telop(root / "out"))


def save(root: Path, image, relative: str, fmt=None):
    path = root / relative
    path.parent.mkdir(parents=True, exist_ok=True)
    image.save(path, format=fmt)


def edit_as(relative: str, colour=(248, 0, 248), fmt=None, remove_original=False):
    def apply(root: Path):
        image = repaint(original(root), colour)
        if remove_original:
            telop(root / "out").unlink()
        save(root, image, relative, fmt)
    return apply


def both(*edits):
    def apply(root: Path):
        for e in edits:
            e(root)
    return apply


def other_kinds(root: Path):
    folder = root / "out" / "TELOPCG"
    (folder / "notes.txt").write_text("caption ideas")
    (folder / "TELOP002.psd").write_bytes(b"8BPS")
    (folder / "TELOP002.png.bak").write_bytes(b"old")
    (folder / "old.png").mkdir()
    (root / "out" / "index.html").write_text("<html></html>")


# case: (what is done, status's lines before the count, the pictures pack re-encodes or the line
# it refuses with)
CASES = {
    "an extension in upper case": (
        edit_as("out/TELOPCG/TELOP002.PNG", remove_original=True),
        ["edited  TELOPCG/TELOP002.PNG"], {"TELOPCG/TELOP002"}),
    "a name in lower case": (
        edit_as("out/TELOPCG/telop002.png", remove_original=True),
        ["edited  TELOPCG/telop002.png"], {"TELOPCG/TELOP002"}),
    "a BMP in a PNG extract": (
        edit_as("out/TELOPCG/TELOP002.bmp", fmt="BMP", remove_original=True),
        ["edited  TELOPCG/TELOP002.bmp"], {"TELOPCG/TELOP002"}),
    "a BMP beside the unchanged PNG": (
        edit_as("out/TELOPCG/TELOP002.bmp", fmt="BMP"),
        ["edited  TELOPCG/TELOP002.bmp"], {"TELOPCG/TELOP002"}),
    "a PNG inside a .bmp beside the unchanged PNG": (
        edit_as("out/TELOPCG/TELOP002.Bmp", fmt="PNG"),
        ["edited  TELOPCG/TELOP002.Bmp"], {"TELOPCG/TELOP002"}),
    "the same edit as PNG and as BMP": (
        both(edit_as("out/TELOPCG/TELOP002.png"), edit_as("out/TELOPCG/TELOP002.bmp", fmt="BMP")),
        ["edited  TELOPCG/TELOP002.bmp", "edited  TELOPCG/TELOP002.png"], {"TELOPCG/TELOP002"}),
    "two different edits": (
        both(edit_as("out/TELOPCG/TELOP002.png"),
             edit_as("out/TELOPCG/TELOP002.bmp", colour=(0, 248, 0), fmt="BMP")),
        ["edited  TELOPCG/TELOP002.bmp", "edited  TELOPCG/TELOP002.png",
         "conflict TELOPCG/TELOP002: 'TELOPCG/TELOP002.bmp' and 'TELOPCG/TELOP002.png' differ"],
        f"pak2bmp: TELOPCG/TELOP002 is edited differently in 'out{SEP}TELOPCG{SEP}TELOP002\\.bmp' "
        f"and 'out{SEP}TELOPCG{SEP}TELOP002\\.png'; keep one of them"),
    "a copy under another name": (
        edit_as("out/TELOPCG/TELOP002 copy.png"),
        ["unknown TELOPCG/TELOP002 copy.png"],
        f"pak2bmp: 'out{SEP}TELOPCG{SEP}TELOP002 copy\\.png' is no picture's file \\(the nearest "
        r"name is TELOPCG/TELOP002\); rename it or move it away, or pack with --ignore-unknown"),
    "files of other kinds": (other_kinds, [], set()),
}


def copy_extract(root: Path, extracted: Path):
    for name in ("disc", "out"):
        shutil.copytree(extracted / name, root / name)


def status_lines(root: Path, *folders):
    result = run("status", *folders, cwd=root)
    lines = text(result.stdout).splitlines()
    return result, lines[:-1]


def pack(root: Path, *folders_and_options):
    return run("pack", "disc", *folders_and_options, "-o", "new", cwd=root)


def check_pack(root: Path, result, wanted):
    if isinstance(wanted, set):
        assert result.status == 0, text(result.stderr)
        assert set(REPORTED.findall(text(result.stdout))) == wanted, text(result.stdout)
        assert result.stderr == b""
    else:
        assert result.status == 1
        assert re.search(f"^{wanted}$", text(result.stderr), re.M), text(result.stderr)
        assert result.stdout == b""
        assert not (root / "new").exists()


@pytest.mark.parametrize("case", CASES)
def test_a_pictures_files_are_found_alike_by_status_and_pack(tmp_path, extracted, case):
    make, lines, packed = CASES[case]
    copy_extract(tmp_path, extracted)
    make(tmp_path)
    result, listed = status_lines(tmp_path, "out")
    assert result.status == 0, text(result.stderr)
    assert listed == lines
    check_pack(tmp_path, pack(tmp_path, "out"), packed)


def test_ignore_unknown_packs_anyway_and_still_names_the_file(tmp_path, extracted):
    copy_extract(tmp_path, extracted)
    edit_as("out/TELOPCG/TELOP002 copy.png")(tmp_path)
    edit_as("out/BGCG/BGCG0000.png")(tmp_path)  # one digit too many
    result = pack(tmp_path, "out", "--ignore-unknown")
    assert result.status == 0, text(result.stderr)
    assert re.fullmatch(
        f"pak2bmp: 'out{SEP}BGCG{SEP}BGCG0000\\.png' is no picture's file \\(the nearest name is "
        r"BGCG/BGCG000\); ignored" "\n"
        f"pak2bmp: 'out{SEP}TELOPCG{SEP}TELOP002 copy\\.png' is no picture's file \\(the nearest "
        r"name is TELOPCG/TELOP002\); ignored" "\n", text(result.stderr)), text(result.stderr)
    assert REPORTED.findall(text(result.stdout)) == []
    assert (tmp_path / "new" / "TELOPCG.PAK").read_bytes() == \
        (tmp_path / "disc" / "TELOPCG.PAK").read_bytes()


@pytest.fixture(scope="module")
def two_sources(tmp_path_factory, sample):
    """An extract of the disc and a copy of it: every archive twice, the second time in a folder
    of its own (TELOPCG~2)."""
    root = tmp_path_factory.mktemp("two-sources")
    shutil.copytree(sample.disc, root / "disc")
    shutil.copytree(sample.disc, root / "copy")
    done = run("extract", "-q", "--no-gallery", "-o", "out", "disc", "copy", cwd=root)
    assert done.status == 0, text(done.stderr)
    return root


@pytest.mark.parametrize("conflict", [False, True], ids=["edits", "a conflict"])
def test_the_folder_of_a_second_source_holds_edits_too(tmp_path, two_sources, conflict):
    copy_extract(tmp_path, two_sources)
    repaint_in_place(tmp_path / "out/TELOPCG~2/TELOP002.png")
    if conflict:
        repaint_in_place(tmp_path / "out/TELOPCG/TELOP002.png", (0, 248, 0))
    repaint_in_place(tmp_path / "out/BGCG~2/BGCG001.png")
    result, listed = status_lines(tmp_path, "out")
    assert result.status == 0, text(result.stderr)
    wanted = ["edited  BGCG~2/BGCG001.png"]
    if conflict:
        wanted += ["edited  TELOPCG/TELOP002.png", "edited  TELOPCG~2/TELOP002.png",
                   "conflict TELOPCG/TELOP002: 'TELOPCG/TELOP002.png' and "
                   "'TELOPCG~2/TELOP002.png' differ"]
        packed = (f"pak2bmp: TELOPCG/TELOP002 is edited differently in "
                  f"'out{SEP}TELOPCG{SEP}TELOP002\\.png' and 'out{SEP}TELOPCG~2{SEP}TELOP002\\.png'; "
                  "keep one of them")
    else:
        wanted += ["edited  TELOPCG~2/TELOP002.png"]
        packed = {"BGCG/BGCG001", "TELOPCG/TELOP002"}
    assert sorted(listed) == sorted(wanted)
    check_pack(tmp_path, pack(tmp_path, "out"), packed)


# Several folders of edits over one extract: b and c hold only the pictures their members edited.
def edits_in(folder: str, stem: str, colour=(248, 0, 248)):
    def apply(root: Path):
        source = next(root.glob(f"out/*/{stem}.png"))
        save(root, repaint(Image.open(source), colour), f"{folder}/{source.parent.name}/{stem}.png")
    return apply


FOLDERS = {
    "two folders, other pictures": (
        ["b"], [edits_in("out", "BGCG000"), edits_in("b", "TELOP002")],
        ["edited  out/BGCG/BGCG000.png", "edited  b/TELOPCG/TELOP002.png"],
        {"BGCG/BGCG000", "TELOPCG/TELOP002"}),
    "three folders, other pictures": (
        ["b", "c"], [edits_in("b", "TELOP002"), edits_in("c", "EVENT001"), edits_in("c", "PORT01")],
        ["edited  c/EVENTCG/EVENT001.png", "edited  c/PORT/PORT01.png",
         "edited  b/TELOPCG/TELOP002.png"],
        {"TELOPCG/TELOP002", "EVENTCG/EVENT001", "PORT/PORT01"}),
    "three folders, the same edit twice": (
        ["b", "c"], [edits_in("b", "TELOP002"), edits_in("c", "TELOP002")],
        ["edited  b/TELOPCG/TELOP002.png", "edited  c/TELOPCG/TELOP002.png"],
        {"TELOPCG/TELOP002"}),
    "two folders, one picture edited differently": (
        ["b"], [edits_in("out", "TELOP002"), edits_in("b", "TELOP002", (0, 248, 0))],
        ["edited  out/TELOPCG/TELOP002.png", "edited  b/TELOPCG/TELOP002.png",
         "conflict TELOPCG/TELOP002: 'out/TELOPCG/TELOP002.png' and 'b/TELOPCG/TELOP002.png' "
         "differ"],
        f"pak2bmp: TELOPCG/TELOP002 is edited differently in 'out{SEP}TELOPCG{SEP}TELOP002\\.png' "
        f"and 'b{SEP}TELOPCG{SEP}TELOP002\\.png'; keep one of them"),
    "three folders, a conflict in the last two": (
        ["b", "c"], [edits_in("out", "BGCG000"), edits_in("b", "TELOP002"),
                     edits_in("c", "TELOP002", (0, 248, 0))],
        ["edited  out/BGCG/BGCG000.png", "edited  b/TELOPCG/TELOP002.png",
         "edited  c/TELOPCG/TELOP002.png",
         "conflict TELOPCG/TELOP002: 'b/TELOPCG/TELOP002.png' and 'c/TELOPCG/TELOP002.png' "
         "differ"],
        f"pak2bmp: TELOPCG/TELOP002 is edited differently in 'b{SEP}TELOPCG{SEP}TELOP002\\.png' "
        f"and 'c{SEP}TELOPCG{SEP}TELOP002\\.png'; keep one of them"),
    "a stray file in a later folder": (
        ["b"], [edits_in("b", "TELOP002"),
                lambda root: shutil.copy(root / "b/TELOPCG/TELOP002.png",
                                         root / "b/TELOPCG/TELOP002-final.png")],
        ["edited  b/TELOPCG/TELOP002.png", "unknown b/TELOPCG/TELOP002-final.png"],
        f"pak2bmp: 'b{SEP}TELOPCG{SEP}TELOP002-final\\.png' is no picture's file \\(the nearest name "
        r"is TELOPCG/TELOP002\); rename it or move it away, or pack with --ignore-unknown"),
}


def native(line: str) -> str:
    return line.replace("/", "\\") if WINDOWS else line


@pytest.mark.parametrize("case", FOLDERS)
def test_several_folders_of_edits(tmp_path, extracted, case):
    later, edits, lines, packed = FOLDERS[case]
    copy_extract(tmp_path, extracted)
    for edit in edits:
        edit(tmp_path)
    result, listed = status_lines(tmp_path, "out", *later)
    assert result.status == 0, text(result.stderr)
    # Each file with its folder, in the platform's spelling; the picture's name as always.
    assert listed == [re.sub(r"(\w+/\S+\.png)", lambda m: native(m.group(1)), line)
                      if not line.startswith("conflict") else
                      line.split(": ", 1)[0] + ": " + native(line.split(": ", 1)[1])
                      for line in lines]
    check_pack(tmp_path, pack(tmp_path, "out", *later), packed)


def teammate_extract(root: Path, name: str):
    """Someone else's extract of the same disc, as BMP, in which one picture was edited."""
    done = run("extract", "-q", "--no-gallery", "--format", "bmp", "--only", "telopcg,bgcg",
               "-o", name, "disc", cwd=root)
    assert done.status == 0, text(done.stderr)
    path = root / name / "TELOPCG" / "TELOP002.bmp"
    repaint(Image.open(path), (248, 0, 248)).save(path, format="BMP")


def test_a_later_folder_with_its_own_manifest_is_compared_with_its_own_records(tmp_path,
                                                                               extracted):
    copy_extract(tmp_path, extracted)
    teammate_extract(tmp_path, "b")
    edits_in("out", "BGCG000")(tmp_path)
    result, listed = status_lines(tmp_path, "out", "b")
    assert result.status == 0, text(result.stderr)
    assert listed == [native("edited  out/BGCG/BGCG000.png"), native("edited  b/TELOPCG/TELOP002.bmp")]
    check_pack(tmp_path, pack(tmp_path, "out", "b"), {"BGCG/BGCG000", "TELOPCG/TELOP002"})


def test_a_later_manifest_of_another_disc_is_refused(tmp_path, extracted):
    copy_extract(tmp_path, extracted)
    teammate_extract(tmp_path, "b")
    manifest = manifest_of(tmp_path / "b")
    manifest["archives"][0]["crc32"] ^= 1
    (tmp_path / "b" / "manifest.json").write_text(json.dumps(manifest), encoding="utf-8")
    refusal = (f"pak2bmp: 'b{SEP}manifest\\.json' lists a BGCG archive that "
               f"'out{SEP}manifest\\.json' doesn't; every folder of edits must be extracted from "
               "the disc of the first\n")
    for result in (run("status", "out", "b", cwd=tmp_path), pack(tmp_path, "out", "b")):
        assert result.status == 1
        assert re.fullmatch(refusal, text(result.stderr)), text(result.stderr)
        assert result.stdout == b""
    assert not (tmp_path / "new").exists()


def test_a_later_folder_that_is_not_there_is_refused(tmp_path, extracted):
    copy_extract(tmp_path, extracted)
    (tmp_path / "b").mkdir()
    for args in (["status", "out", "b", "c"], ["pack", "disc", "out", "b", "c", "-o", "new"]):
        result = run(*args, cwd=tmp_path)
        assert result.status == 1
        assert text(result.stderr) == ("pak2bmp: 'c' is no folder; each folder of edits after the "
                                       "first must be one\n")
    assert not (tmp_path / "new").exists()


def test_the_paths_of_a_later_manifest_are_never_followed(tmp_path, extracted):
    # b's manifest sends every archive folder and file outside b, where edits lie in wait: only
    # its records are read, and the pictures are looked for where the first manifest says.
    copy_extract(tmp_path, extracted)
    manifest = manifest_of(tmp_path / "out")
    for archive in manifest["archives"]:
        archive["folder"] = "../outside/" + archive["folder"]
        for picture in archive["pictures"]:
            if picture["file"]:
                picture["file"] = "../outside/" + picture["file"]
    (tmp_path / "b").mkdir()
    (tmp_path / "b" / "manifest.json").write_text(json.dumps(manifest), encoding="utf-8")
    edits_in("outside", "TELOP002")(tmp_path)
    result, listed = status_lines(tmp_path, "out", "b")
    assert result.status == 0, text(result.stderr)
    assert listed == []
    check_pack(tmp_path, pack(tmp_path, "out", "b"), set())
