"""The installed manual page: groff takes it without one warning, man shows it, it has the
sections a manual page has, every option the tool's help lists appears in its command's
section, and the commands of its EXAMPLES run, in order, on the sample disc."""

import os
import re
import shlex
import shutil
import subprocess

import pytest
from PIL import Image, ImageOps

from install_support import help_commands, help_options, installed
from walkers_disc import sample

__all__ = ["installed", "sample"]  # the fixtures

SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "FILES", "EXAMPLES"]


def groff(page, *options) -> subprocess.CompletedProcess:
    return subprocess.run(["groff", "-man", "-Tutf8", "-ww", *options, str(page)],
                          capture_output=True, text=True, timeout=60)


@pytest.fixture(scope="module")
def rendered(installed) -> str:
    """The page as plain text, 80 columns wide."""
    done = groff(installed.man_page, "-P-cbou")
    assert done.returncode == 0 and done.stderr == "", done.stderr
    return done.stdout


def sections(text: str) -> dict[str, str]:
    """Each section of the rendered page by its heading (the lines that start in column 0)."""
    found = {}
    heading = None
    for line in text.splitlines():
        if "PAK2BMP(1)" in line:  # the page's header and footer
            continue
        if line and not line[0].isspace():
            heading = line.strip()
            found[heading] = ""
        elif heading:
            found[heading] += line + "\n"
    return found


def test_groff_takes_the_page_without_a_warning(installed):
    # -z: only the warnings; every one of them is on (-ww), and any warning fails.
    done = groff(installed.man_page, "-z")
    assert (done.returncode, done.stderr) == (0, "")
    # The page is ASCII, its other characters groff escapes: no input encoding can garble it.
    installed.man_page.read_bytes().decode("ascii")


def test_man_shows_the_page(installed):
    env = {**os.environ, "MANWIDTH": "80", "MANPAGER": "cat", "PAGER": "cat"}
    done = subprocess.run(["man", "--warnings", "-l", str(installed.man_page)], env=env,
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 0 and done.stderr == "", done.stderr
    assert "pak2bmp" in done.stdout and "EXAMPLES" in done.stdout


def test_the_page_has_the_sections_of_a_manual_page(rendered, installed):
    found = sections(rendered)
    for heading in SECTIONS:
        assert found.get(heading, "").strip(), f"no section {heading}: {list(found)}"
    assert re.match(r"\s+pak2bmp - \S", found["NAME"])
    for name in ("manifest.json", "index.html"):
        assert name in found["FILES"]
    for status in ("0", "1", "2"):
        assert re.search(rf"^\s+{status}\s", found["EXIT STATUS"], re.MULTILINE), status
    # no word broken at the end of a line: names and paths are to be typed as shown
    assert "\u2010" not in rendered
    version = installed.run("--version").stdout.strip()
    assert rendered.rstrip().splitlines()[-1].startswith(version)


def test_every_command_has_a_section_with_each_of_its_options(rendered, installed):
    found = sections(rendered)
    for command in help_commands(installed):
        section = found.get(f"PAK2BMP {command.upper()}")
        assert section, f"no section for {command}: {list(found)}"
        assert f"pak2bmp {command}" in section
        for spellings in help_options(installed, command) + [["-h", "--help"]]:
            for spelling in spellings:
                assert re.search(rf"(^|[\s,\[]){re.escape(spelling)}([\s,\]]|$)", section,
                                 re.MULTILINE), f"{command}: {spelling} missing"


def example_commands(rendered: str) -> list[list[str]]:
    lines = sections(rendered)["EXAMPLES"].splitlines()
    return [shlex.split(line) for line in lines if line.strip().startswith("pak2bmp ")]


def test_the_examples_run_in_order_on_the_sample_disc(tmp_path, rendered, installed, sample):
    commands = example_commands(rendered)
    assert any(c[1] == "extract" for c in commands) and any(c[1] == "pack" for c in commands)
    shutil.copytree(sample.disc, tmp_path / "disc")
    # game.cue and game.bin: the same disc as an ISO behind a cue sheet
    subprocess.run(["xorriso", "-as", "mkisofs", "-o", str(tmp_path / "game.bin"),
                    str(tmp_path / "disc")], check=True, capture_output=True, timeout=120)
    (tmp_path / "game.cue").write_text(
        'FILE "game.bin" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n')

    edited = None
    for command in commands:
        if command[1] == "pack" and edited is None:
            # the step done in an image editor: the first picture written, upside down
            manifest = (tmp_path / "pictures" / "manifest.json").read_text(encoding="utf-8")
            name = re.search(r'"file": "([^"]+\.png)"', manifest).group(1)
            edited = tmp_path / "pictures" / name
            with Image.open(edited) as picture:
                ImageOps.flip(picture).save(edited)
        done = installed.run(*command[1:], cwd=tmp_path)
        assert done.returncode == 0, f"{shlex.join(command)}: {done.stderr}"
    assert edited is not None
    archive = edited.parent.name + ".PAK"
    assert (tmp_path / "newdisc" / archive).read_bytes() != (tmp_path / "disc" / archive).read_bytes()
    if any("--image" in c for c in commands):
        assert (tmp_path / "game-new.cue").is_file()
