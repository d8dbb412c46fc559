#!/usr/bin/env bash
# pack benchmark: putting pictures back into the full-size synthetic disc, timed with hyperfine
# beside copying the disc folder (cp -r) in the same run:
#   one file        PICTURES holds the manifest and one edited BGCG picture (the others are
#                   missing, so unchanged)
#   whole extract   the whole extract with that one picture edited: every file is read and
#                   compared with its original
#   all of BGCG     every BGCG picture edited (a block painted in a new colour); the figure to
#                   read is pictures per second, with all workers (goal: at least 1,500)
#   mixed BGCG      every BGCG picture edited, every other one into noise (the longest records
#                   and the slowest to encode): pictures per second too
# then the new disc image with grown files moved: the full disc as an ISO made by xorriso,
# wrapped into raw Mode 2 sectors with a cue sheet by make_image, and 300 BGCG pictures grown
# into noise, so that BGCG.PAK moves to the end of the data track:
#   pack --relocate --image   against pack -o of the same edits plus copying the image (cp); goal:
#                             at most 1.2 x
# and then the peak memory of a pack of every BGCG picture edited, every other one into noise
# (as large as records get, so the rebuilt archive is about six times the original), at 1, 4
# and all workers, beside the goal: 1.5 x the rebuilt archive + 16 MB a worker.
#
# Usage: bench/pack_run.sh [BUILD_DIR [WORK_DIR]]
#   BUILD_DIR  a build of the "bench" or the "default" preset (default build/bench)
#   WORK_DIR   where the disc, the extract and the new discs go (default: a new temporary
#              directory, removed at the end); needs about 0.2 GB. /dev/shm keeps the disc's
#              write-back out of the figures.
# Environment: RUNS (hyperfine runs per command, default 10).
set -euo pipefail

source "$(dirname "$0")/run_folders.sh"
for program in "$exe" "$build/tools/make_disc/make_disc" "$build/tools/make_image/make_image"; do
  [[ -x "$program" ]] || { echo "missing $program: build the bench preset first" >&2; exit 2; }
done
cd "$work"
rm -rf disc whole one all mixed grown new copy disc.iso disc.bin disc.cue new.bin new.cue copy.bin
"$build/tools/make_disc/make_disc" --scale full disc >/dev/null
"$exe" extract -q --no-gallery -o whole disc >/dev/null

/usr/bin/python3 - <<'PY'
import os
import shutil
from pathlib import Path
from PIL import Image

def paint(path):
    image = Image.open(path).convert("RGB")
    image.paste((248, 0, 248), (4, 4, min(image.width, 68), min(image.height, 36)))
    image.save(path)

whole = Path("whole")
paint(whole / "BGCG" / "BGCG001.png")
for folder in ("one", "all"):
    (Path(folder) / "BGCG").mkdir(parents=True)
    shutil.copy(whole / "manifest.json", Path(folder) / "manifest.json")
shutil.copy(whole / "BGCG" / "BGCG001.png", Path("one") / "BGCG" / "BGCG001.png")
(Path("mixed") / "BGCG").mkdir(parents=True)
shutil.copy(whole / "manifest.json", Path("mixed") / "manifest.json")
for i, png in enumerate(sorted((whole / "BGCG").glob("*.png"))):
    shutil.copy(png, Path("all") / "BGCG" / png.name)
    paint(Path("all") / "BGCG" / png.name)
    if i % 2 == 0:
        image = Image.open(png)
        noise = Image.frombytes("P", image.size, os.urandom(image.width * image.height))
        noise.putpalette(image.getpalette())
        noise.save(Path("mixed") / "BGCG" / png.name)
    else:
        shutil.copy(Path("all") / "BGCG" / png.name, Path("mixed") / "BGCG" / png.name)
PY
bgcg=$(find all/BGCG -name '*.png' | wc -l)

hyperfine --style basic --warmup 1 --runs "$runs" -N --prepare 'rm -rf new copy' \
  -n "cp -r disc" "cp -r disc copy" \
  -n "pack, one file" "$exe pack disc one -o new" \
  -n "pack, whole extract" "$exe pack disc whole -o new" \
  -n "pack, all of BGCG ($bgcg pictures)" "$exe pack disc all -o new" \
  -n "pack, mixed BGCG ($bgcg pictures)" "$exe pack disc mixed -o new" \
  --export-json "$work/pack_run.json"

/usr/bin/python3 - "$work/pack_run.json" "$bgcg" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
copy = results["cp -r disc"]["min"]
mean = results["cp -r disc"]["mean"]
for name, r in results.items():
    print(f"{name:40s} fastest {r['min'] * 1000:8.1f} ms  {r['min'] / copy:5.2f} x cp -r;  "
          f"mean {r['mean'] * 1000:8.1f} ms  {r['mean'] / mean:5.2f} x")
GOAL = 1500
for kind, label in (("all", "all of BGCG"), ("mixed", "mixed BGCG")):
    r = [r for n, r in results.items() if n.startswith(f"pack, {kind}")][0]
    fastest, mean = int(sys.argv[2]) / r["min"], int(sys.argv[2]) / r["mean"]
    print(f"{label}, every picture edited: fastest {fastest:,.0f} pictures a second, mean {mean:,.0f} "
          f"(goal: at least {GOAL:,}: {'met' if fastest >= GOAL else 'NOT met'})")
PY

# The image with BGCG.PAK moved.
xorriso -as mkisofs -no-pad -o disc.iso disc >/dev/null 2>&1
"$build/tools/make_image/make_image" --mode 2 --cue disc.cue disc.iso disc.bin
/usr/bin/python3 - <<'PY'
import os
import shutil
from pathlib import Path
from PIL import Image

grown = Path("grown")
(grown / "BGCG").mkdir(parents=True)
shutil.copy(Path("whole") / "manifest.json", grown / "manifest.json")
for png in sorted((Path("whole") / "BGCG").glob("*.png"))[:300]:
    image = Image.open(png)
    noise = Image.frombytes("P", image.size, os.urandom(image.width * image.height))
    noise.putpalette(image.getpalette())
    noise.save(grown / "BGCG" / png.name)
PY
hyperfine --style basic --warmup 1 --runs "$runs" -N --prepare 'rm -rf new new.bin new.cue copy.bin' \
  -n "cp disc.bin" "cp disc.bin copy.bin" \
  -n "pack -o, 300 grown" "$exe pack disc.cue grown -o new" \
  -n "pack --relocate --image, 300 grown" "$exe pack --relocate disc.cue grown --image new.bin" \
  --export-json "$work/pack_image.json"
"$exe" pack --relocate disc.cue grown --image new.bin | grep -E "moved|grew"
/usr/bin/python3 - "$work/pack_image.json" <<'PY'
import json, sys
r = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
for stat in ("min", "mean"):
    image = r["pack --relocate --image, 300 grown"][stat]
    loose = r["pack -o, 300 grown"][stat] + r["cp disc.bin"][stat]
    print(f"pack --relocate --image ({stat}): {image * 1000:.1f} ms; pack -o + cp: "
          f"{loose * 1000:.1f} ms; {image / loose:.2f} x (goal: at most 1.2 x: "
          f"{'met' if image <= 1.2 * loose else 'NOT met'})")
PY

# Peak memory (the process's maximum resident set, from GNU time) of the mixed edit.
for jobs in 1 4 "$(nproc)"; do
  rm -rf new
  peak_kb=$(/usr/bin/time -f %M "$exe" pack -j "$jobs" disc mixed -o new 2>&1 >/dev/null | tail -1)
  archive=$(stat -c %s new/BGCG.PAK)
  /usr/bin/python3 -c "
peak, archive, jobs = $peak_kb / 1024, $archive / 2**20, $jobs
goal = 1.5 * archive + 16 * jobs
print(f'pack, mixed BGCG edit, -j {jobs:2d}: peak {peak:6.1f} MB; rebuilt BGCG.PAK {archive:5.1f} MB; '
      f'goal {goal:6.1f} MB ({peak / goal:4.2f} of it)')"
done
