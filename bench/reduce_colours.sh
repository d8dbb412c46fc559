#!/usr/bin/env bash
# Colour-reduction benchmark: 300 pictures of the full-size synthetic disc (BGCG, EVENTCG and
# TELOPCG), each given a caption of anti-aliased strokes drawn in an RGB editor's way (so each
# has hundreds or thousands of colours) and saved as RGB PNG. Side by side with ImageMagick on
# the same files:
#   time     `pak2bmp pack --reduce-colours` on all cores (the whole pack: reading, reducing,
#            encoding, verifying, writing) against `mogrify -dither None -colors 256` on the 300
#            files; goal: at most 0.1 x
#   quality  on each picture, the squared error at 5 bits a channel against the edit, of what
#            pack wrote (extracted again) and of `convert EDIT -dither None -colors 256`; goal:
#            pack's at most ImageMagick's on every picture
# ImageMagick is called by its full path, /usr/bin: another `convert` may come first in PATH.
#
# Usage: bench/reduce_colours.sh [BUILD_DIR [WORK_DIR]]
#   BUILD_DIR  a build of the "bench" or the "default" preset (default build/bench)
#   WORK_DIR   where the disc, the edits and the new discs go (default: a new temporary
#              directory, removed at the end); needs about 0.3 GB
# Environment: RUNS (hyperfine runs per command, default 3).
set -euo pipefail

RUNS="${RUNS:-3}"
source "$(dirname "$0")/run_folders.sh"
for program in "$exe" "$build/tools/make_disc/make_disc" /usr/bin/convert /usr/bin/mogrify; do
  [[ -x "$program" ]] || { echo "missing $program (build the bench preset; apt imagemagick)" >&2; exit 2; }
done
cd "$work"
rm -rf disc extract edits magick new again theirs
"$build/tools/make_disc/make_disc" --scale full disc >/dev/null
"$exe" extract -q --no-gallery -o extract disc >/dev/null

# The edits: PICTURES (edits/, the manifest and the 300 edited files) and the same files flat
# for ImageMagick (magick/).
/usr/bin/python3 - <<'PY'
import json
import shutil
from pathlib import Path
from PIL import Image, ImageDraw, ImageFilter

COUNT = 300
manifest = json.loads(Path("extract/manifest.json").read_text(encoding="utf-8"))
chosen = []
for archive in manifest["archives"]:
    if archive["name"].upper() not in ("BGCG", "EVENTCG", "TELOPCG"):
        continue
    chosen += [p["file"] for p in archive["pictures"] if p["status"] == "written"]
chosen = chosen[:: max(1, len(chosen) // COUNT)][:COUNT]
assert len(chosen) == COUNT, len(chosen)

def caption(image, seed):
    """Strokes drawn at 4 times the size and scaled down: soft edges, as a brush or a font
    leaves them, in an ink that changes along the line, with a dark outline."""
    base = image.convert("RGB")
    w, h = base.size
    big = Image.new("RGBA", (w * 4, h * 4), (0, 0, 0, 0))
    draw = ImageDraw.Draw(big)
    top = h * 4 * 2 // 3
    for k in range(14):
        x = (k * 44 + seed * 7) % max(1, w * 4 - 160)
        y = top + (k * 29 + seed * 13) % max(1, h * 4 // 4)
        ink = (255 - (k * 17 + seed) % 90, 230 - (k * 23) % 80, 120 + (k * 37 + seed) % 136, 255)
        box = (x, y, x + 120, y + min(70, h))
        draw.ellipse(box, outline=(30, 20, 50, 255), width=22)
        draw.ellipse(box, outline=ink, width=12)
    layer = big.resize((w, h), Image.LANCZOS).filter(ImageFilter.GaussianBlur(0.6))
    return Image.alpha_composite(base.convert("RGBA"), layer).convert("RGB")

Path("edits").mkdir()
Path("magick").mkdir()
shutil.copy("extract/manifest.json", "edits/manifest.json")
with open("chosen.txt", "w") as listing:
    for i, file in enumerate(chosen):
        edited = caption(Image.open(Path("extract") / file), i)
        (Path("edits") / file).parent.mkdir(parents=True, exist_ok=True)
        edited.save(Path("edits") / file)
        shutil.copy(Path("edits") / file, Path("magick") / f"{i:03d}.png")
        listing.write(f"{file}\n")
PY

hyperfine --style basic --runs "$RUNS" \
  --prepare 'rm -rf new theirs; cp -r magick theirs' \
  -n "pack --reduce-colours -j $(nproc)" \
  "$exe pack --reduce-colours -j $(nproc) disc edits -o new" \
  -n "mogrify -dither None -colors 256" \
  "/usr/bin/mogrify -dither None -colors 256 $(printf 'theirs/%03d.png ' $(seq 0 299))" \
  --export-json "$work/reduce_colours.json"

# Quality: pack's result, extracted again, and ImageMagick's, on each picture.
rm -rf new theirs
"$exe" pack --reduce-colours disc edits -o new >report.txt
"$exe" extract -q --no-gallery -o again new >/dev/null
mkdir theirs
i=0
while read -r file; do
  /usr/bin/convert "edits/$file" -dither None -colors 256 "theirs/$(printf '%03d' "$i").png"
  i=$((i + 1))
done <chosen.txt

/usr/bin/python3 - "$work/reduce_colours.json" <<'PY'
import json
import re
import sys
from pathlib import Path
from PIL import Image, ImageChops

FIVE = [min(31, (v + 4) // 8) for v in range(256)] * 3

def at_five(path):
    return Image.open(path).convert("RGB").point(FIVE)

def squared_error(a, b):
    total = 0
    for band in ImageChops.difference(a, b).split():
        total += sum(i * i * n for i, n in enumerate(band.histogram()))
    return total

results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
ours_time = [r for n, r in results.items() if n.startswith("pack")][0]
theirs_time = results["mogrify -dither None -colors 256"]
for name, r in results.items():
    print(f"{name:36s} fastest {r['min']:7.3f} s  mean {r['mean']:7.3f} s")
print(f"time: pack / mogrify = {ours_time['min'] / theirs_time['min']:.3f} (fastest), "
      f"{ours_time['mean'] / theirs_time['mean']:.3f} (mean); goal <= 0.1")

files = Path("chosen.txt").read_text().split("\n")[:-1]
reduced = len(re.findall(r"colours reduced to", Path("report.txt").read_text()))
ours_sum = theirs_sum = 0
worse = []
for i, file in enumerate(files):
    edit = at_five(Path("edits") / file)
    ours = squared_error(edit, at_five(Path("again") / file))
    theirs = squared_error(edit, at_five(Path("theirs") / f"{i:03d}.png"))
    ours_sum += ours
    theirs_sum += theirs
    if ours > theirs:
        worse.append((file, ours, theirs))
print(f"quality: {len(files)} pictures, {reduced} reduced by pack; squared error at 5 bits, "
      f"summed: pack {ours_sum}, ImageMagick {theirs_sum} ({ours_sum / theirs_sum:.3f} x)")
print(f"pictures where pack's error is above ImageMagick's: {len(worse)} (goal: 0)")
for file, ours, theirs in worse[:10]:
    print(f"  {file}: pack {ours}, ImageMagick {theirs}")
PY
