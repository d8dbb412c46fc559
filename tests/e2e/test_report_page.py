"""`pak2bmp pack --report PAGE`, end to end: the sample disc extracted, a few pictures edited
with Pillow (one of them grown past its sectors, one with a Japanese name), packed with a report
page, and the page opened in headless Chromium. Every picture on it loads at its size, nothing
is fetched, the console stays quiet, and the pixels the browser shows are those of the extract:
each original that of the disc, each new one that of the packed disc extracted again. The page
is written with the pack's other files or not at all."""

import base64
import io
import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest
from PIL import Image

from devtools import CHROMIUM, Browser
from extract_support import hint, run, text
from test_pack import file_of, noise
from walkers_disc import sample

__all__ = ["sample"]  # the fixture

TEMPORARY = re.compile(r"^\.pak2bmp-.*\.tmp$")


@pytest.fixture(scope="module")
def extracted(tmp_path_factory, sample):
    """The sample disc, an ISO of it made by xorriso, and its extract (tests work on copies)."""
    root = tmp_path_factory.mktemp("report")
    shutil.copytree(sample.disc, root / "disc")
    subprocess.run(["xorriso", "-as", "mkisofs", "-no-pad", "-o", str(root / "disc.iso"),
                    str(root / "disc")], check=True, capture_output=True, timeout=300)
    done = run("extract", "-q", "--no-gallery", "-o", "out", "disc", cwd=root)
    assert done.status == 0, text(done.stderr)
    return root


def copy_extract(tmp_path, extracted):
    for name in ("disc", "out"):
        shutil.copytree(extracted / name, tmp_path / name)
    shutil.copy(extracted / "disc.iso", tmp_path / "disc.iso")
    return tmp_path / "out"


def redraw(out: Path, stem: str):
    """A band of the picture redrawn in new colours: more than 5 bits a channel tell apart."""
    path = file_of(out, stem)
    image = Image.open(path).convert("RGB")
    for x in range(image.width):
        for y in range(min(4, image.height)):
            image.putpixel((x, y), (255 - x % 256, (x * 3) % 256, 77 + y))
    image.save(path)


# The edits: three in place, and one of 600 colours (so reduced) that grows its archive, which
# in the image moves.
IN_PLACE = ["TELOP000", "CHAR001", "\u8868\u7d19"]  # the last "表紙", an SSCG name
GROWN = "BGCG002"

# The page's runs: the command's arguments after DISC PICTURES, the page's name (any letter
# case) and whether files beside the page are written.
RUNS = {
    "folder": (["-o", "new", "--reduce-colours"], "page.html", True),
    "dry run": (["--dry-run", "-o", "new", "--reduce-colours"], "Check.HTM", False),
    "image": (["--image", "new.iso", "--relocate", "--reduce-colours", "--patch", "new.xdelta"],
              "page.Html", True),
}

# Each picture element of the page with its name, its caption and the pixels the browser drew
# (RGBA, base64), once every picture has loaded or failed.
READ_THE_PAGE = """
(async () => {
  const report = [];
  for (const img of document.images) {
    if (!img.complete) await new Promise(done => { img.onload = done; img.onerror = done; });
    const canvas = document.createElement("canvas");
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    let pixels = "";
    if (img.naturalWidth) {
      const context = canvas.getContext("2d");
      context.drawImage(img, 0, 0);
      const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
      const parts = [];
      for (let i = 0; i < data.length; i += 8192) {
        parts.push(String.fromCharCode.apply(null, data.subarray(i, i + 8192)));
      }
      pixels = btoa(parts.join(""));
    }
    const article = img.closest("article");
    report.push({name: article.querySelector("h3").textContent,
                 facts: article.querySelector("p").textContent,
                 caption: img.closest("figure").querySelector("figcaption").textContent,
                 size: [img.width, img.height], natural: [img.naturalWidth, img.naturalHeight],
                 pixels: pixels});
  }
  return {pictures: report,
          summary: [...document.querySelectorAll(".summary p")].map(p => p.textContent)};
})()
"""


def rgb(path_or_bytes) -> tuple:
    image = Image.open(io.BytesIO(path_or_bytes) if isinstance(path_or_bytes, bytes)
                       else path_or_bytes)
    return image.size, image.convert("RGB").tobytes()


def drawn(picture) -> tuple:
    rgba = base64.b64decode(picture["pixels"])
    rgb_bytes = bytes(b for i, b in enumerate(rgba) if i % 4 != 3)
    assert set(rgba[3::4]) == {255}
    return tuple(picture["natural"]), rgb_bytes


@pytest.mark.skipif(not os.path.exists(CHROMIUM), reason="chromium is not installed")
@pytest.mark.parametrize("kind", RUNS)
def test_the_page_shows_each_picture_before_and_as_the_packed_disc_gives_it(tmp_path, extracted,
                                                                            kind):
    args, page_name, writes_files = RUNS[kind]
    out = copy_extract(tmp_path, extracted)
    edited = IN_PLACE + [GROWN]
    originals = {stem: rgb(file_of(out, stem)) for stem in edited}
    for stem in edited:
        if stem == GROWN:
            noise(*Image.open(file_of(out, stem)).size, 5, colours=600).save(file_of(out, stem))
        else:
            redraw(out, stem)
    source = "disc.iso" if kind == "image" else "disc"
    result = run("pack", source, "out", *args, "--report", page_name, cwd=tmp_path)
    assert result.status == 0, text(result.stderr)
    page = tmp_path / page_name
    html = page.read_text(encoding="utf-8")
    assert not re.search(r"https?:|<script|<link|@import|url\(", html)
    for option in ("-o", "--image", "--patch"):
        if option in args:
            assert (tmp_path / args[args.index(option) + 1]).exists() == writes_files
    assert not [p.name for p in tmp_path.iterdir() if TEMPORARY.match(p.name)]

    # What the pack wrote, extracted again; for the dry run, the same pack run for real.
    if not writes_files:
        assert run("pack", source, "out", "-o", "real", "--reduce-colours",
                   cwd=tmp_path).status == 0
    packed = {"folder": "new", "dry run": "real", "image": "new.iso"}[kind]
    assert run("extract", "-q", "--no-gallery", "-o", "again", packed, cwd=tmp_path).status == 0

    browser = Browser(tmp_path / "profile")
    try:
        browser.open(page)
        shown = browser.evaluate(READ_THE_PAGE)
        errors = browser.errors()
    finally:
        browser.close()
    assert errors == []

    # The report's lines, and each picture's facts on the page as they are there.
    lines = text(result.stdout).splitlines()
    facts = dict(line.split(": ", 1) for line in lines if "/" in line.split(": ", 1)[0])
    done = [l for l in lines if re.match(r"\d+ pictures? re-encoded, ", l)]
    patch = [l for l in lines if l.startswith("patch ")]
    assert len(done) == 1 and len(patch) == ("--patch" in args)
    archive_lines = [l for l in lines if ".PAK: rebuilt" in l]
    # With an image: how many files moved, and the report's lines on them (before its last).
    image_lines = lines[lines.index(archive_lines[-1]) + 1:lines.index(done[0])]
    moved = [l for l in image_lines if " moved from sector " in l]
    assert bool(moved) == (kind == "image")
    files_moved = [f"{len(moved)} file{'s' if len(moved) != 1 else ''} moved in the image"] \
        if kind == "image" else []
    assert shown["summary"] == done + files_moved + image_lines + patch + archive_lines
    names = [p["name"] for p in shown["pictures"]]
    assert sorted(set(names)) == sorted(facts) == sorted(f"{n}/{s}" for n, s in (
        (file_of(out, stem).parent.name, stem) for stem in edited))
    pictures = shown["pictures"]
    assert len(pictures) == 2 * len(edited)
    assert re.fullmatch(r"\d+ colours reduced to 256 \(mean error .*\), .* grown by \d+ sectors?",
                        facts[f"BGCG/{GROWN}"]), facts[f"BGCG/{GROWN}"]
    for before, after in zip(pictures[::2], pictures[1::2]):
        assert before["name"] == after["name"] and before["facts"] == facts[before["name"]]
        stem = before["name"].split("/", 1)[1]
        for picture in (before, after):
            assert picture["natural"] == picture["size"], picture["name"]
        assert before["caption"].startswith("Original")
        assert after["caption"].startswith("As the game will show it")
        # (Compared first, so that a failure names the picture, not a megabyte of pixels.)
        was_the_disc = drawn(before) == originals[stem]
        is_the_packed_disc = drawn(after) == rgb(file_of(tmp_path / "again", stem))
        assert was_the_disc, before["name"]
        assert is_the_packed_disc, after["name"]
        assert drawn(after) != drawn(before), after["name"]


# Names PAGE may not have: a usage error, and nothing is written.
NOT_PAGES = ["page.txt", "BGCG.PAK", "page.html.png", "page", ".html"]


@pytest.mark.parametrize("name", NOT_PAGES)
def test_a_page_not_named_html_is_refused(tmp_path, extracted, name):
    out = copy_extract(tmp_path, extracted)
    redraw(out, "TELOP000")
    result = run("pack", "disc", "out", "-o", "new", "--report", name, cwd=tmp_path)
    assert result.status == 2
    assert text(result.stderr) == (
        f"pak2bmp: --report writes an HTML page, so PAGE must end in .html or .htm, not "
        f"'{name}'\n{hint('pack')}\n")
    assert not (tmp_path / "new").exists() and not (tmp_path / name).exists()


def folder_in_the_way(tmp_path):
    (tmp_path / "page.html").mkdir()
    (tmp_path / "page.html" / "keep").write_bytes(b"mine")
    return "page.html", "a folder or a read-only file stands under that name"


def folder_missing(tmp_path):
    return os.path.join("missing", "page.html"), "no such file or folder"


@pytest.mark.parametrize("spoil", [folder_in_the_way, folder_missing])
@pytest.mark.parametrize("target", [["-o", "new"], ["--image", "new.iso", "--patch", "new.xdelta"]],
                         ids=["-o", "--image --patch"])
def test_a_page_that_cannot_be_written_leaves_the_rest_unwritten(tmp_path, extracted, spoil,
                                                                 target):
    out = copy_extract(tmp_path, extracted)
    redraw(out, "TELOP000")
    page, why = spoil(tmp_path)
    source = "disc.iso" if "--image" in target else "disc"
    before = sorted(p.name for p in tmp_path.iterdir())
    result = run("pack", source, "out", *target, "--report", page, cwd=tmp_path)
    assert result.status == 1
    assert text(result.stderr).startswith(f"pak2bmp: cannot write '{page}': "), \
        text(result.stderr)
    assert why in text(result.stderr)
    assert sorted(p.name for p in tmp_path.iterdir()) == before


def test_a_patch_named_as_the_page_is_refused_before_anything_is_written(tmp_path, extracted):
    out = copy_extract(tmp_path, extracted)
    redraw(out, "TELOP000")
    before = sorted(p.name for p in tmp_path.iterdir())
    result = run("pack", "disc.iso", "out", "--image", "new.iso", "--patch", "page.html",
                 "--report", "page.html", cwd=tmp_path)
    assert result.status == 1
    assert text(result.stderr) == ("pak2bmp: the patch 'page.html' would take the place of "
                                   "'page.html'; choose another name with --patch\n")
    assert sorted(p.name for p in tmp_path.iterdir()) == before
