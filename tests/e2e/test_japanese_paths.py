"""Japanese folder and file names.

データ is the folder of the test because its Shift-JIS bytes (83 66 81 5B 83 5E) have the trail
byte 0x66, the letter "f": upper-casing the path must leave it alone, or the folder is lost (the
program holds paths as UTF-8, where no byte of it is a letter, but prints them in Shift-JIS).
"""

import re
import shutil

import pytest

from conftest import ENCODING, WESTERN_LOCALE, WINDOWS, locale_env
from walkers_disc import bitmap_contents, clear_bitmaps, sample

__all__ = ["sample"]  # the fixture

JAPANESE_FOLDER = "データ"
SEPARATOR = "\\" if WINDOWS else "/"


@pytest.mark.parametrize("archive", ["PORT", "EVENTCG", "SSCG"])
def test_a_japanese_folder_converts_like_an_ascii_one(tool, sample, tmp_path, archive):
    shutil.copytree(sample.disc, tmp_path / "disc")
    shutil.copytree(sample.disc, tmp_path / JAPANESE_FOLDER)

    plain = tool.run(f"disc{SEPARATOR}{archive}.PAK", cwd=tmp_path)
    assert plain.status == 0, plain.text
    expected = bitmap_contents(tool.folder)
    assert expected
    clear_bitmaps(tool.folder)

    japanese = tool.run(f"{JAPANESE_FOLDER}{SEPARATOR}{archive.lower()}.pak", cwd=tmp_path)
    assert (japanese.status, japanese.stdout) == (0, plain.stdout), japanese.text
    assert japanese.text.endswith("\ncompleted!\n")
    assert bitmap_contents(tool.folder) == expected


def test_a_missing_archive_in_a_japanese_folder_is_named_in_the_message(tool, tmp_path):
    folder = tmp_path / JAPANESE_FOLDER
    folder.mkdir()
    shutil.copy(_index_only(tmp_path), folder / "1ST.BIN")
    result = tool.run(f"{JAPANESE_FOLDER}{SEPARATOR}port", cwd=tmp_path)
    assert result.status == 1
    # The message names the path as it was typed, upper-cased: the Japanese name unchanged.
    assert result.text == f"{JAPANESE_FOLDER}{SEPARATOR}PORT.PAK を読めません。\n"
    assert result.stdout.startswith(JAPANESE_FOLDER.encode(ENCODING))


def _index_only(tmp_path):
    index = tmp_path / "index.bin"
    index.write_bytes(bytes(131072 + 81920))
    return index


@pytest.mark.skipif(not WINDOWS, reason="the ANSI code page is a Windows matter")
def test_on_a_western_code_page_japanese_picture_names_are_kept(tool, sample, tmp_path):
    japanese = tool.run(sample.disc / "SSCG.PAK")
    assert japanese.status == 0, japanese.text
    converted = bitmap_contents(tool.folder)
    assert any(re.search(r"[^\x00-\x7f]", name) for name in converted), "no Japanese name"
    clear_bitmaps(tool.folder)

    # Code page 1252, as on a Western Windows: the same files under the same names.
    western = tool.run(sample.disc / "SSCG.PAK", env=locale_env(WESTERN_LOCALE))
    assert western.status == 0, western.text
    assert western.text.endswith("\ncompleted!\n")
    assert bitmap_contents(tool.folder) == converted
