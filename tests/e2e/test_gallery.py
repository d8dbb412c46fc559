"""The gallery (index.html) of the sample disc's extract, in a real browser: headless Chromium
opens it from the file system; every picture loads at the size the page gives it, pictures far
down load only when scrolled to, and the console reports no error. A screenshot of the top of
the page is kept in the build folder (test-artifacts/gallery.png)."""

import os
import shutil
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
    assert "<script" not in html and "http://" not in html and "https://" not in html
    manifest = manifest_of(tmp_path / "out")

    browser = Browser(tmp_path / "profile")
    try:
        for domain in ("Page", "Runtime", "Log"):
            browser.command(f"{domain}.enable", page=True)
        browser.command("Emulation.setDeviceMetricsOverride",
                        {"width": 1280, "height": 900, "deviceScaleFactor": 1, "mobile": False},
                        page=True)
        browser.command("Page.navigate", {"url": page.as_uri()}, page=True)
        browser.wait_for("Page.loadEventFired")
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
