"""The Debian package of a release (PAK2BMP_DEB, made by tools/release.sh; tools/ci/package.sh
runs this file): its fields and files as dpkg-deb reads them, and the package installed with
dpkg into a throwaway root, whose dpkg database holds the host's packages that it depends on,
run there, and removed again without a trace."""

import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

from walkers_disc import sample

__all__ = ["sample"]  # the fixture

DEB = Path(os.environ.get("PAK2BMP_DEB", ""))
FILES = [
    "./usr/bin/pak2bmp",
    "./usr/share/bash-completion/completions/pak2bmp",
    "./usr/share/doc/pak2bmp/README.md",
    "./usr/share/man/man1/pak2bmp.1",
]
# dpkg wants root; fakeroot lets it run without.
AS_ROOT = [] if os.geteuid() == 0 else ["fakeroot"]


def run(*command, **kwargs) -> subprocess.CompletedProcess:
    return subprocess.run([str(c) for c in command], capture_output=True, text=True, timeout=120,
                          **kwargs)


@pytest.fixture(scope="module")
def fields() -> dict:
    if not DEB.is_file():
        pytest.fail(f"no package at PAK2BMP_DEB ({DEB})")
    done = run("dpkg-deb", "--field", DEB)
    assert done.returncode == 0, done.stderr
    return dict(re.findall(r"^(\S+): (.*)$", done.stdout, re.MULTILINE))


def depended_on(field: str) -> list[str]:
    """The package names of a Depends field, alternatives too."""
    return [re.split(r"[ (]", part.strip())[0] for part in re.split(r"[,|]", field)]


def test_its_fields_name_the_version_and_the_libraries_it_links(fields, tmp_path):
    assert fields["Package"] == "pak2bmp"
    assert fields["Architecture"] == run("dpkg", "--print-architecture").stdout.strip()
    assert fields["Maintainer"] and fields["Description"]
    # The version is the program's own.
    unpacked = tmp_path / "unpacked"
    assert run("dpkg-deb", "-x", DEB, unpacked).returncode == 0
    version = run(unpacked / "usr/bin/pak2bmp", "--version").stdout.split()[-1]
    assert fields["Version"].split("-")[0] == version
    assert DEB.name == f"pak2bmp_{fields['Version']}_{fields['Architecture']}.deb"
    # dpkg-shlibdeps found the packages of the shared libraries the program links.
    depends = depended_on(fields["Depends"])
    linked = run("ldd", unpacked / "usr/bin/pak2bmp").stdout
    assert "libc6" in depends and "libstdc++6" in depends
    assert ("libz.so" in linked) == ("zlib1g" in depends)


def test_it_holds_the_program_page_completion_and_readme(fields):
    done = run("dpkg-deb", "--contents", DEB)
    assert done.returncode == 0, done.stderr
    entries = [line.split()[-1] for line in done.stdout.splitlines()]
    assert sorted(e for e in entries if not e.endswith("/")) == FILES
    # every file and folder belongs to root, and only the program is executable
    for line in done.stdout.splitlines():
        mode, owner, *_, name = line.split()
        assert owner == "root/root", line
        assert ("x" in mode[1:4]) == (name.endswith("/") or name == "./usr/bin/pak2bmp"), line


def throwaway_root(root: Path, packages: list[str]) -> None:
    """A root whose dpkg database knows `packages` as the host has them installed."""
    admin = root / "var" / "lib" / "dpkg"
    for folder in ("info", "updates", "triggers"):
        (admin / folder).mkdir(parents=True)
    stanzas = []
    for package in packages:
        done = run("dpkg-query", "--status", package)
        if done.returncode != 0:
            continue  # an alternative the host lacks
        stanzas.append(done.stdout.rstrip("\n") + "\n")
        arch = re.search(r"^Architecture: (\S+)", done.stdout, re.MULTILINE).group(1)
        for name in (package, f"{package}:{arch}"):
            (admin / "info" / f"{name}.list").touch()
    (admin / "status").write_text("\n".join(stanzas))
    (admin / "available").touch()


def test_it_installs_runs_and_removes_cleanly_in_a_throwaway_root(fields, tmp_path, sample):
    root = tmp_path / "root"
    throwaway_root(root, depended_on(fields["Depends"]))
    dpkg = [*AS_ROOT, "dpkg", f"--root={root}", "--force-not-root"]

    done = run(*dpkg, "--install", DEB)
    assert done.returncode == 0 and "warning" not in done.stderr, done.stdout + done.stderr
    status = run("dpkg-query", f"--root={root}", "-W", "-f=${Status} ${Version}", "pak2bmp")
    assert status.stdout == f"install ok installed {fields['Version']}", status.stderr
    for name in FILES:
        assert (root / name).is_file(), name

    # the installed program on the sample disc, its page through man
    shutil.copytree(sample.disc, tmp_path / "disc")
    listed = run(root / "usr/bin/pak2bmp", "list", "disc", cwd=tmp_path)
    assert listed.returncode == 0 and listed.stdout, listed.stderr
    page = run("man", "-l", root / "usr/share/man/man1/pak2bmp.1",
               env={**os.environ, "MANPAGER": "cat", "MANWIDTH": "80"})
    assert page.returncode == 0 and "EXAMPLES" in page.stdout, page.stderr

    done = run(*dpkg, "--purge", "pak2bmp")
    assert done.returncode == 0 and "warning" not in done.stderr, done.stdout + done.stderr
    left = sorted(str(p.relative_to(root)) for p in root.rglob("*")
                  if not p.is_relative_to(root / "var"))
    assert left == []
    status = run("dpkg-query", f"--root={root}", "-W", "pak2bmp")
    assert status.returncode != 0
