"""Folders of any name and depth, picture names kept in every locale, and names that Windows
would take for devices.

The Windows build runs under the Japanese locale (code page 932) and under a Western one (1252),
where the ANSI code page can spell neither Greek nor Japanese folder names: the program must
work through the wide calls in both. What it writes is checked from Linux, by the UTF-8 names of
the files.
"""

import shutil
from pathlib import Path

import pytest

from conftest import EXE, JAPANESE_LOCALE, WESTERN_LOCALE, WINDOWS, Tool, locale_env, system_path
from walkers_disc import (
    bitmap_contents, check_bitmap, clear_bitmaps, completed, countdown, files_in, sample,
    sscg_archive,
)

__all__ = ["sample"]  # the fixture

SEPARATOR = "\\" if WINDOWS else "/"
GREEK_FOLDER = "Δίσκος"
JAPANESE_FOLDER = "データ"
# Under POSIX the locale plays no part: one run is enough.
LOCALES = [JAPANESE_LOCALE, WESTERN_LOCALE] if WINDOWS else [JAPANESE_LOCALE]


@pytest.mark.parametrize("locale", LOCALES)
@pytest.mark.parametrize("folder", [GREEK_FOLDER, JAPANESE_FOLDER])
@pytest.mark.parametrize("archive", ["PORT", "CHARCG", "SSCG"])
def test_the_sample_disc_converts_in_a_folder_of_any_name(
    tool, sample, tmp_path, locale, folder, archive
):
    env = locale_env(locale)
    shutil.copytree(sample.disc, tmp_path / "disc")
    shutil.copytree(sample.disc, tmp_path / folder)
    plain = tool.run(f"disc{SEPARATOR}{archive}.PAK", cwd=tmp_path, env=env)
    assert plain.status == 0, plain.text
    expected = bitmap_contents(tool.folder)
    assert expected
    clear_bitmaps(tool.folder)

    # Typed relative to the current folder, and as an absolute path.
    for typed in (f"{folder}{SEPARATOR}{archive.lower()}.pak",
                  system_path(tmp_path / folder / f"{archive}.PAK")):
        result = tool.run(typed, cwd=tmp_path, env=env)
        assert (result.status, result.stdout) == (0, plain.stdout), (typed, result.text)
        assert bitmap_contents(tool.folder) == expected, typed
        clear_bitmaps(tool.folder)


@pytest.mark.parametrize("locale", LOCALES)
def test_japanese_picture_names_are_kept_in_every_locale(tool, sample, locale):
    outputs = sample.category("SSCG")["outputs"]
    names = {o["name"] for o in outputs}
    assert any(not name.isascii() for name in names), "the sample has no Japanese name"
    result = tool.run(sample.disc / "SSCG.PAK", env=locale_env(locale))
    assert result.status == 0, result.text
    assert result.text.endswith(completed())
    assert files_in(tool.folder) == names
    for o in outputs:
        check_bitmap(tool.folder / o["name"], sample.picture(o["picture"]))


def test_a_folder_path_of_more_than_300_characters(sample, tmp_path):
    # The disc and the program (and so its bitmaps) both lie that deep, in Greek and Japanese
    # folder names, under the Western code page where it matters.
    deep = tmp_path
    while len(str(deep.relative_to(tmp_path))) <= 300:
        deep = deep / f"{GREEK_FOLDER}-{JAPANESE_FOLDER}-0123456789"
    disc = sample.copy_to(deep / "disc")
    bin_folder = deep / "bin"
    bin_folder.mkdir()
    tool = Tool(bin_folder / Path(EXE).name, bin_folder)
    shutil.copy2(EXE, tool.path)
    assert len(system_path(disc / "SSCG.PAK")) > 300

    env = locale_env(WESTERN_LOCALE if WINDOWS else JAPANESE_LOCALE)
    for archive in ("PORT", "SSCG"):
        result = tool.run(system_path(disc / f"{archive}.PAK"), cwd=tmp_path, env=env)
        assert result.status == 0, result.text
        assert result.text.endswith(completed())
    expected = {o["name"] for a in ("PORT", "SSCG") for o in sample.category(a)["outputs"]}
    assert files_in(bin_folder) == expected
    for o in sample.category("SSCG")["outputs"]:
        check_bitmap(bin_folder / o["name"], sample.picture(o["picture"]))

    # A relative path that long, from a current folder of the ordinary kind.
    clear_bitmaps(bin_folder)
    relative = SEPARATOR.join((disc / "port.pak").relative_to(tmp_path).parts)
    result = tool.run(relative, cwd=tmp_path, env=env)
    assert result.status == 0, result.text
    assert files_in(bin_folder) == {o["name"] for o in sample.category("PORT")["outputs"]}


@pytest.mark.parametrize("locale", LOCALES)
def test_device_names_get_an_underscore_in_front(tool, sample, tmp_path, locale):
    record, picture = sample.range_record("BGCG", 3)
    entries = [(name, record, None) for name in (b"CON", b"nul.pic", b"Com1.X", b"ok .PIC")]
    disc = sample.copy_to(tmp_path / "disc")
    (disc / "SSCG.PAK").write_bytes(sscg_archive(entries))

    result = tool.run("SSCG.PAK", cwd=disc, env=locale_env(locale))

    assert (result.status, result.text) == (0, countdown([3, 2, 1, 0]) + completed())
    names = ["_CON.BMP", "_nul.BMP", "_Com1.BMP", "ok_.BMP"]
    assert files_in(tool.folder) == set(names)
    for name in names:
        check_bitmap(tool.folder / name, sample.picture(picture))
    assert files_in(disc) == set()


# --- the messages to a pipe -------------------------------------------------------------------

# "<path> を読めません。" and the ends of the lines, as the Windows build writes them to a pipe.
UNREADABLE_SJIS = " を読めません。\r\n".encode("cp932")


@pytest.mark.skipif(not WINDOWS, reason="Shift-JIS messages are the Windows build's")
@pytest.mark.parametrize("locale", [JAPANESE_LOCALE, WESTERN_LOCALE])
@pytest.mark.parametrize(
    "folder, shown",
    [
        # Japanese: its Shift-JIS bytes, as a Japanese system has always printed them.
        (JAPANESE_FOLDER, b"\x83\x66\x81\x5b\x83\x5e"),
        # ί and ς have no Shift-JIS form: "?" each, never a look-alike.
        (GREEK_FOLDER, b"\x83\xa2?\x83\xd0\x83\xc8\x83\xcd?"),
    ],
)
def test_paths_in_messages_to_a_pipe_are_shift_jis(tool, tmp_path, locale, folder, shown):
    (tmp_path / folder).mkdir()
    (tmp_path / folder / "1ST.BIN").write_bytes(bytes(131072 + 81920))
    result = tool.run(f"{folder}\\port", cwd=tmp_path, env=locale_env(locale))
    assert result.status == 1
    assert result.stdout == shown + b"\\PORT.PAK" + UNREADABLE_SJIS


@pytest.mark.skipif(not WINDOWS, reason="Shift-JIS messages are the Windows build's")
@pytest.mark.parametrize("locale", [JAPANESE_LOCALE, WESTERN_LOCALE])
def test_japanese_picture_names_in_messages_to_a_pipe_are_shift_jis(
    tool, sample, tmp_path, locale
):
    # 表紙 (95 5C 8E 86), whose record has a size of 0: its line names it in Shift-JIS.
    record, _ = sample.range_record("BGCG", 3)
    disc = sample.copy_to(tmp_path / "disc")
    (disc / "SSCG.PAK").write_bytes(sscg_archive([("表紙.PIC".encode("cp932"), record, 0)]))
    result = tool.run("SSCG.PAK", cwd=disc, env=locale_env(locale))
    assert result.status == 1
    assert result.stdout == (
        b"  0\r\x95\x5c\x8e\x86.BMP: skipped (picture record is truncated)\r\n"
        b"\r\ncompleted with 1 skipped.\r\n"
    )
