"""The gallery (index.html) of the sample disc's extract, in a real browser: headless Chromium
opens it from the file system; every picture loads at the size the page gives it, pictures far
down load only when scrolled to, and the console reports no error. A screenshot of the top of
the page is kept in the build folder (test-artifacts/gallery.png)."""

import os
import shutil
import urllib.parse
from pathlib import Path

import pytest

from devtools import CHROMIUM, Browser
from extract_support import manifest_of, run
from walkers_disc import sample

__all__ = ["sample"]  # the fixture

# Scrolls every picture into view in turn and waits until it has loaded or failed, then reports
# each one's attributes and what the browser made of its file.
CHECK_EVERY_PICTURE = """
(async () => {
  const pictures = [...document.images];
  const report = [];
  for (const img of pictures) {
    img.scrollIntoView();
    if (!img.complete) {
      await new Promise(done => { img.onload = done; img.onerror = done; });
    }
    report.push({src: img.getAttribute("src"), width: img.width, height: img.height,
                 natural: [img.naturalWidth, img.naturalHeight], lazy: img.loading});
  }
  window.scrollTo(0, 0);
  return report;
})()
"""

# The pictures loaded before any scrolling, once those in the first screen have had their turn:
# the load event may come before the browser fetches the lazy pictures it can see, the more so on
# a busy machine, so it waits (up to ten seconds) for the ones in view.
LOADED_BEFORE_SCROLLING = """
(async () => {
  const inView = [...document.images].filter(img => {
    const box = img.getBoundingClientRect();
    return box.top < window.innerHeight && box.bottom > 0;
  });
  const deadline = Date.now() + 10000;
  while (Date.now() < deadline && !inView.every(img => img.complete)) {
    await new Promise(done => setTimeout(done, 50));
  }
  return [...document.images].filter(img => img.complete && img.naturalWidth).length;
})()
"""


@pytest.mark.skipif(not os.path.exists(CHROMIUM), reason="chromium is not installed")
@pytest.mark.parametrize("half_width", [False, True], ids=["palette", "half-width"])
def test_every_picture_of_the_gallery_loads_at_its_size(tmp_path, sample, half_width):
    shutil.copytree(sample.disc, tmp_path / "disc")
    result = run("extract", "-o", "out", *(["-x"] if half_width else []), "disc", cwd=tmp_path)
    assert result.status == 0
    page = tmp_path / "out" / "index.html"
    html = page.read_text(encoding="utf-8")
    assert "<script src" not in html and "http://" not in html and "https://" not in html
    manifest = manifest_of(tmp_path / "out")

    browser = Browser(tmp_path / "profile")
    try:
        browser.open(page)
        loaded_at_first = browser.evaluate(LOADED_BEFORE_SCROLLING)
        report = browser.evaluate(CHECK_EVERY_PICTURE)
        if not half_width:
            artifacts = Path(os.environ.get("PAK2BMP_BUILD_DIR", tmp_path)) / "test-artifacts"
            artifacts.mkdir(parents=True, exist_ok=True)
            browser.screenshot(artifacts / "gallery.png")
        errors = browser.errors()
    finally:
        browser.close()

    written = [p for a in manifest["archives"] for p in a["pictures"] if p["status"] == "written"]
    assert len(report) == len(written)
    assert 0 < loaded_at_first < len(report)  # the rest waited to be scrolled to
    for shown, picture in zip(report, written):
        width = picture["width"] // 2 if half_width and picture["width"] in (512, 640) \
            else picture["width"]
        assert shown["lazy"] == "lazy"
        assert shown["natural"] == [width, picture["height"]], shown["src"]
        assert (shown["width"], shown["height"]) == (width, picture["height"]), shown["src"]
    assert errors == []


# The contents as the page shows them: each line's link, its text, and where the browser is once
# the link is clicked (the section the fragment names, its top, and whether the page is scrolled
# to its end, where a short last section can't reach the top).
FOLLOW_THE_CONTENTS = """
(() => {
  const lines = [...document.querySelectorAll("nav li")];
  return lines.map(line => {
    const link = line.querySelector("a");
    window.scrollTo(0, 0);
    link.click();
    const target = document.querySelector(":target");
    return {text: line.textContent, href: link.getAttribute("href"),
            target: target && target.tagName, heading: target && target.querySelector("h2").textContent,
            top: target && target.getBoundingClientRect().top,
            at_end: window.scrollY + window.innerHeight >= document.documentElement.scrollHeight - 1};
  });
})()
"""

# What the page shows after typing: the names of the figures in view, the archives whose
# sections and contents' lines are shown.
SHOWN = """
(() => {
  const shown = e => e.getClientRects().length > 0;
  return {figures: [...document.querySelectorAll("section figure")].filter(shown)
                     .map(f => f.querySelector("figcaption").textContent.split(" \\u2014 ")[0]),
          sections: [...document.querySelectorAll("section")].filter(shown)
                     .map(s => s.querySelector("h2").textContent),
          contents: [...document.querySelectorAll("nav li")].filter(shown)
                     .map(l => l.querySelector("a").textContent)};
})()
"""

# Each picture's link and its picture's source.
LINKS = """
[...document.querySelectorAll("section figure img")].map(img =>
  [img.closest("a") && img.closest("a").getAttribute("href"), img.getAttribute("src")])
"""


@pytest.mark.skipif(not os.path.exists(CHROMIUM), reason="chromium is not installed")
def test_contents_reach_each_archive_and_the_filter_hides_other_names(tmp_path, sample):
    shutil.copytree(sample.disc, tmp_path / "disc")
    assert run("extract", "-q", "-o", "out", "disc", cwd=tmp_path).status == 0
    manifest = manifest_of(tmp_path / "out")
    archives = [a["folder"] for a in manifest["archives"]]
    stems = {a["folder"]: [p["stem"] for p in a["pictures"]] for a in manifest["archives"]}
    assert sum(len(s) for s in stems.values()) > 1300  # some 1,300 figures on one page

    # Each typed in as a user would, after the last one was cleared; the letter case never
    # matters. "" shows everything again; "zzz" nothing.
    filters = ["telop00", "表", "TITLE", "01", "zzz", ""]
    browser = Browser(tmp_path / "profile")
    try:
        browser.open(tmp_path / "out" / "index.html")
        contents = browser.evaluate(FOLLOW_THE_CONTENTS)
        links = browser.evaluate(LINKS)
        seen = {}
        for typed in filters:
            browser.evaluate("""(() => { const box = document.querySelector("input[type=search]");
                                box.value = ""; box.dispatchEvent(new Event("input"));
                                box.focus(); })()""")
            if typed:
                browser.command("Input.insertText", {"text": typed}, page=True)
            seen[typed] = browser.evaluate(SHOWN)
        errors = browser.errors()
    finally:
        browser.close()

    assert [c["text"] for c in contents] == [
        f"{a} {len(stems[a])} picture{'s' if len(stems[a]) != 1 else ''}" for a in archives]
    for archive, line in zip(archives, contents):
        assert (line["target"], line["heading"]) == ("SECTION", archive), line
        assert abs(line["top"]) < 1 or (line["at_end"] and 0 < line["top"] < 900), line

    written = [p["file"] for a in manifest["archives"] for p in a["pictures"]]
    assert [href for href, _ in links] == [src for _, src in links]
    assert [urllib.parse.unquote(href) for href, _ in links] == written
    assert all((tmp_path / "out" / file).is_file() for file in written)

    for typed, shown in seen.items():
        matching = {a: [s for s in stems[a] if typed.lower() in s.lower()] for a in archives}
        assert shown["figures"] == [s for a in archives for s in matching[a]], typed
        assert shown["sections"] == [a for a in archives if matching[a]], typed
        assert shown["contents"] == shown["sections"], typed
    assert len(seen["01"]["sections"]) > 2 and seen["zzz"]["figures"] == []
    assert errors == []
