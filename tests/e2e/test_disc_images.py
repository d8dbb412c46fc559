"""`extract` and `list` with a disc image as their source, end to end: ISO 9660 images of the
sample disc made by xorriso, wrapped into raw sectors by the project's make_image, read by the
real executable and held against the same commands on the folder; and damaged images, each
refused with one line that says why.

The images hold the sample disc in a nested folder under lower-case names, beside two decoy
folders that also hold a 1ST.BIN: one deeper but earlier in directory order, one as deep but
later. Their PORT.PAK differs from the real one, so that a run that took a decoy shows it."""

import json
import os
import re
import shlex
import shutil
import struct
import subprocess
from dataclasses import dataclass
from pathlib import Path

import pytest

from conftest import RUNNER, RUN_TIMEOUT
from extract_support import files_under, manifest_of, run, text
from walkers_disc import CATEGORIES, sample

__all__ = ["sample"]  # the fixture

SECTOR = 2048
DATA_FOLDER = "game/data"


def make_image_tool() -> list[str]:
    """The native build's make_image: PAK2BMP_MAKE_IMAGE if set (a run of the Windows build),
    else the one in PAK2BMP_BUILD_DIR."""
    if os.environ.get("PAK2BMP_MAKE_IMAGE"):
        return shlex.split(os.environ["PAK2BMP_MAKE_IMAGE"])
    path = Path(os.environ.get("PAK2BMP_BUILD_DIR", "")) / "tools" / "make_image" / "make_image"
    if not path.exists():
        pytest.fail(f"no make_image at {path} (PAK2BMP_BUILD_DIR)")
    return [str(path)]


def make_iso(tree: Path, iso: Path) -> None:
    subprocess.run(["xorriso", "-as", "mkisofs", "-allow-lowercase", "-o", str(iso), str(tree)],
                   check=True, capture_output=True, timeout=RUN_TIMEOUT)


def make_raw(iso: Path, bin_file: Path, *options) -> None:
    subprocess.run([*make_image_tool(), *options, str(iso), str(bin_file)],
                   check=True, capture_output=True, timeout=RUN_TIMEOUT)


def copy_lower_case(disc: Path, folder: Path) -> None:
    folder.mkdir(parents=True)
    for f in disc.iterdir():
        shutil.copy2(f, folder / f.name.lower())


# --- the ISO's own directory, read here without the tool --------------------------------------

@dataclass
class Entry:
    extent: int
    size: int
    is_folder: bool
    record_at: int  # byte offset of its directory record in the ISO


def iso_entries(iso: bytes) -> dict[str, Entry]:
    """Every file and folder of an ISO 9660 image by its "/" path (without ";1")."""
    entries = {}

    def walk(extent: int, size: int, path: str) -> None:
        for start in range(extent * SECTOR, extent * SECTOR + size, SECTOR):
            at = start
            while at < start + SECTOR and iso[at] != 0:
                length = iso[at]
                name = iso[at + 33 : at + 33 + iso[at + 32]]
                if name not in (b"\0", b"\1"):
                    entry = Entry(struct.unpack_from("<I", iso, at + 2)[0],
                                  struct.unpack_from("<I", iso, at + 10)[0],
                                  bool(iso[at + 25] & 2), at)
                    name = path + "/" + name.decode("ascii").split(";")[0]
                    entries[name] = entry
                    if entry.is_folder:
                        walk(entry.extent, entry.size, name)
                at += length

    root = 16 * SECTOR + 156
    walk(struct.unpack_from("<I", iso, root + 2)[0], struct.unpack_from("<I", iso, root + 10)[0],
         "")
    return entries


# --- the images -------------------------------------------------------------------------------

@dataclass
class Image:
    typed: str  # what the command line names
    data_file: str  # the file that holds the track
    mode: str


IMAGES = {
    "iso": Image("disc.iso", "disc.iso", "MODE1/2048"),
    "mode 1 cue": Image("Game Disc.cue", "Game Disc.bin", "MODE1/2352"),
    "mode 2 cue": Image("mode2.cue", "mode2.bin", "MODE2/2352"),
    "bare raw bin": Image("raw.bin", "raw.bin", "MODE1/2352"),
}


@dataclass
class Images:
    folder: Path  # holds the images, the disc folder "disc" and the folder's results
    entries: dict[str, Entry]  # the ISO's directory


@pytest.fixture(scope="module")
def images(tmp_path_factory, sample) -> Images:
    folder = tmp_path_factory.mktemp("images")
    tree = folder / "tree"
    copy_lower_case(sample.disc, tree / DATA_FOLDER)
    decoy_port = (sample.disc / "PORT.PAK").read_bytes()[: 8 * SECTOR]
    for decoy in ("a/b/c", "zz/data"):
        (tree / decoy).mkdir(parents=True)
        shutil.copy2(sample.disc / "1ST.BIN", tree / decoy / "1st.bin")
        (tree / decoy / "port.pak").write_bytes(decoy_port)
    iso = folder / "disc.iso"
    make_iso(tree, iso)
    make_raw(iso, folder / "Game Disc.bin", "--mode", "1", "--audio", "2", "--cue",
             str(folder / "Game Disc.cue"))
    make_raw(iso, folder / "mode2.bin", "--mode", "2", "--unquoted", "--cue",
             str(folder / "mode2.cue"))
    make_raw(iso, folder / "raw.bin", "--mode", "1")
    shutil.copytree(sample.disc, folder / "disc")
    return Images(folder, iso_entries(iso.read_bytes()))


def without_sources(listing: dict) -> dict:
    """A manifest or listing without what names where it was read from, and without the times
    its files were written."""
    rest = {k: v for k, v in listing.items() if k != "sources"}
    rest["archives"] = [{k: v for k, v in a.items() if k not in ("path", "image", "pictures")}
                        for a in listing["archives"]]
    for archive, entry in zip(listing["archives"], rest["archives"]):
        entry["pictures"] = [{k: v for k, v in p.items() if k != "file_time_ns"}
                             for p in archive["pictures"]]
    return rest


def check_image_records(listing: dict, image: Image, entries: dict[str, Entry]) -> None:
    """Each archive names the image, its file inside it and its extent as the ISO records it."""
    assert listing["sources"] == [{"kind": "image", "path": image.typed}]
    assert [a["name"] for a in listing["archives"]] == CATEGORIES
    for archive in listing["archives"]:
        name = archive["name"].lower() + ".pak"
        entry = entries[f"/{DATA_FOLDER}/{name}"]
        assert archive["path"] == f"{image.typed}:/{DATA_FOLDER}/{name}"
        assert archive["image"] == {"path": image.typed, "data_file": image.data_file,
                                    "track": 1, "mode": image.mode,
                                    "extent_sector": entry.extent, "size": entry.size}
        assert archive["size"] == entry.size


def summary(stderr: bytes) -> str:
    """The per-archive summary lines of an extract, their times left out."""
    return re.sub(r" in \d+\.\d\d s$", "", text(stderr), flags=re.M)


@pytest.fixture(scope="module")
def from_folder(images) -> dict:
    """extract into "from-folder" and list --json, of the disc folder."""
    done = run("extract", "-o", "from-folder", "disc", cwd=images.folder)
    assert done.status == 0, text(done.stderr)
    listed = run("list", "disc", cwd=images.folder)
    as_json = run("list", "--json", "disc", cwd=images.folder)
    assert listed.status == as_json.status == 0
    return {"out": images.folder / "from-folder", "summary": summary(done.stderr),
            "stdout": done.stdout, "list": listed.stdout,
            "json": json.loads(as_json.stdout.decode("utf-8"))}


@pytest.mark.parametrize("kind", IMAGES)
def test_extract_from_an_image_writes_what_extract_from_the_folder_writes(images, from_folder,
                                                                          kind):
    image = IMAGES[kind]
    out_name = "from-" + kind.replace(" ", "-")
    done = run("extract", "-o", out_name, image.typed, cwd=images.folder)

    assert done.status == 0, text(done.stderr)
    assert summary(done.stderr) == from_folder["summary"]
    assert text(done.stdout) == text(from_folder["stdout"]).replace("from-folder", out_name)
    out, expected = images.folder / out_name, from_folder["out"]
    files = files_under(expected)
    assert files and files_under(out) == files
    for name in sorted(files | {"index.html"}):
        assert (out / name).read_bytes() == (expected / name).read_bytes(), name
    manifest = manifest_of(out)
    assert without_sources(manifest) == without_sources(manifest_of(expected))
    check_image_records(manifest, image, images.entries)


@pytest.mark.parametrize("kind", IMAGES)
def test_list_of_an_image_is_the_list_of_the_folder(images, from_folder, kind):
    image = IMAGES[kind]
    listed = run("list", image.typed, cwd=images.folder)
    as_json = run("list", "--json", image.typed, cwd=images.folder)

    assert listed.status == as_json.status == 0
    assert listed.stdout == from_folder["list"]
    listing = json.loads(as_json.stdout.decode("utf-8"))
    assert without_sources(listing) == without_sources(from_folder["json"])
    check_image_records(listing, image, images.entries)


# --- damaged images ---------------------------------------------------------------------------

def put_u32_both(data: bytearray, at: int, value: int) -> None:
    """An ISO 9660 both-byte-order field: little-endian, then big-endian."""
    struct.pack_into("<I", data, at, value)
    struct.pack_into(">I", data, at + 4, value)


@dataclass
class Plain:
    iso: bytes
    entries: dict[str, Entry]
    root_extent: int


@pytest.fixture(scope="module")
def plain(tmp_path_factory, sample) -> Plain:
    """An ISO of the sample disc alone in game/data, with enough other files beside it that
    the folder's first sector is full to its end."""
    folder = tmp_path_factory.mktemp("plain")
    data = folder / "tree" / DATA_FOLDER
    copy_lower_case(sample.disc, data)
    for n in range(60):
        (data / f"note{n:02}.txt").write_bytes(b"")
    make_iso(folder / "tree", folder / "plain.iso")
    iso = (folder / "plain.iso").read_bytes()
    root = 16 * SECTOR + 156
    return Plain(iso, iso_entries(iso), struct.unpack_from("<I", iso, root + 2)[0])


def truncated(p: Plain):
    return p.iso[: 16 * SECTOR], "the image ends before sector 16"


def huge_root_size(p: Plain):
    data = bytearray(p.iso)
    put_u32_both(data, 16 * SECTOR + 156 + 10, 0xFFFFF800)
    return data, "the root directory lies past the end of the image"


def huge_root_sector(p: Plain):
    data = bytearray(p.iso)
    put_u32_both(data, 16 * SECTOR + 156 + 2, 0x7FFFFFF0)
    return data, "the root directory lies past the end of the image"


def folder_points_to_itself(p: Plain):
    data = bytearray(p.iso)
    game = p.entries["/game"]
    put_u32_both(data, game.record_at + 2, p.root_extent)
    return data, f"the directory at sector {p.root_extent} is reached a second time (a loop)"


def record_length_zero(p: Plain):
    # A length of 0 ends the records of a sector: the folder of the disc seems empty.
    data = bytearray(p.iso)
    data[p.entries[f"/{DATA_FOLDER}"].extent * SECTOR] = 0
    return data, "no folder of the image holds 1ST.BIN"


def last_record_of_first_sector(p: Plain) -> int:
    folder = p.entries[f"/{DATA_FOLDER}"]
    at = last = folder.extent * SECTOR
    while at < (folder.extent + 1) * SECTOR and p.iso[at] != 0:
        last, at = at, at + p.iso[at]
    return last


def record_past_the_sector(p: Plain):
    data = bytearray(p.iso)
    at = last_record_of_first_sector(p)
    assert at % SECTOR + 255 > SECTOR  # the folder's sector is full enough to run past it
    data[at] = 255
    return data, (f"directory record at sector {p.entries[f'/{DATA_FOLDER}'].extent} runs past "
                  "its sector")


def record_shorter_than_its_name(p: Plain):
    data = bytearray(p.iso)
    data[p.entries[f"/{DATA_FOLDER}/bgcg.pak"].record_at] = 34
    return data, (f"directory record at sector {p.entries[f'/{DATA_FOLDER}'].extent} is too "
                  "short for its name")


def file_extent_past_the_end(p: Plain):
    data = bytearray(p.iso)
    put_u32_both(data, p.entries[f"/{DATA_FOLDER}/bgcg.pak"].record_at + 2, 0x00FFFFF0)
    return data, f"'bgcg.pak' at sector {0x00FFFFF0} runs past the end of the image"


def file_size_past_the_end(p: Plain):
    data = bytearray(p.iso)
    put_u32_both(data, p.entries[f"/{DATA_FOLDER}/port.pak"].record_at + 10, 0xFFFFFFFF)
    extent = p.entries[f"/{DATA_FOLDER}/port.pak"].extent
    return data, f"'port.pak' at sector {extent} runs past the end of the image"


DAMAGED = {
    "truncated at sector 16": truncated,
    "huge root extent size": huge_root_size,
    "huge root extent sector": huge_root_sector,
    "a folder that points to itself": folder_points_to_itself,
    "a record length of 0": record_length_zero,
    "a record length past the sector": record_past_the_sector,
    "a record shorter than its name": record_shorter_than_its_name,
    "a file extent past the end": file_extent_past_the_end,
    "a file size past the end": file_size_past_the_end,
}
COMMANDS = {"extract": ["extract", "-o", "out"], "list": ["list"]}


def refused(folder: Path, typed: str, command: str, reason: str) -> None:
    done = run(*COMMANDS[command], typed, cwd=folder)
    assert done.status == 1
    assert text(done.stderr) == (
        f"pak2bmp: '{typed}' is not a disc image this tool can read: {reason}\n")
    assert done.stdout == b""
    assert not (folder / "out").exists()


@pytest.mark.parametrize("command", COMMANDS)
@pytest.mark.parametrize("damage", DAMAGED)
def test_a_damaged_image_is_refused_with_its_reason(tmp_path, plain, damage, command):
    data, reason = DAMAGED[damage](plain)
    (tmp_path / "game.iso").write_bytes(bytes(data))
    refused(tmp_path, "game.iso", command, reason)


@pytest.mark.parametrize("command", COMMANDS)
def test_a_damaged_raw_image_is_refused_like_the_iso(tmp_path, plain, command):
    """The same damage behind raw sectors and a cue sheet: the reason is the same."""
    data, reason = folder_points_to_itself(plain)
    (tmp_path / "loop.iso").write_bytes(bytes(data))
    make_raw(tmp_path / "loop.iso", tmp_path / "loop.bin", "--mode", "2", "--cue",
             str(tmp_path / "loop.cue"))
    refused(tmp_path, "loop.cue", command, reason)


@pytest.mark.parametrize("command", COMMANDS)
def test_a_cue_sheet_naming_a_missing_file_is_refused(tmp_path, command):
    (tmp_path / "gone.cue").write_text(
        'FILE "gone.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n')
    refused(tmp_path, "gone.cue", command, "the cue sheet names 'gone.bin', which is missing")
