"""`cmake --install` into a temporary prefix, and the installed program run from there on the
sample disc."""

import json
import shutil
from pathlib import Path

from install_support import install, installed, help_commands
from walkers_disc import sample

__all__ = ["installed", "sample"]  # the fixtures

SOURCE_README = Path(__file__).resolve().parents[2] / "README.md"


def test_the_program_its_page_completion_and_readme_are_installed(installed):
    assert installed.exe.stat().st_mode & 0o111
    assert installed.man_page.read_text(encoding="ascii").startswith(".\\\"")
    assert "complete -F" in installed.completion.read_text(encoding="utf-8")
    assert installed.readme.read_bytes() == SOURCE_README.read_bytes()
    assert sorted(str(p.relative_to(installed.prefix)) for p in installed.prefix.rglob("*")
                  if p.is_file()) == [
        "bin/pak2bmp",
        "share/bash-completion/completions/pak2bmp",
        "share/doc/pak2bmp/README.md",
        "share/man/man1/pak2bmp.1",
    ]


def test_any_prefix_takes_the_same_files(tmp_path, installed):
    other = install(tmp_path / "opt" / "pak 2")
    for name in ("exe", "man_page", "completion", "readme"):
        assert getattr(other, name).read_bytes() == getattr(installed, name).read_bytes(), name


def test_the_installed_program_extracts_and_lists_the_sample_disc(tmp_path, installed, sample):
    shutil.copytree(sample.disc, tmp_path / "disc")
    done = installed.run("extract", "-q", "-o", "out", "disc", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    manifest = json.loads((tmp_path / "out" / "manifest.json").read_text(encoding="utf-8"))
    written = [p for a in manifest["archives"] for p in a["pictures"] if p["status"] == "written"]
    assert written and all((tmp_path / "out" / p["file"]).is_file() for p in written)
    assert (tmp_path / "out" / "index.html").is_file()

    listed = installed.run("list", "disc", cwd=tmp_path)
    assert listed.returncode == 0, listed.stderr
    assert len(listed.stdout.splitlines()) >= len(written)


def test_the_installed_program_tells_its_version_and_commands(installed):
    done = installed.run("--version")
    assert done.returncode == 0 and done.stdout.startswith("pak2bmp "), done
    assert {"extract", "list", "pack"} <= set(help_commands(installed))
