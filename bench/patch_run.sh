#!/usr/bin/env bash
# pack --patch benchmark, on the full-size synthetic disc as an ISO and as a raw Mode 1 image
# with a cue sheet:
#   size  the patch pack writes against `xdelta3 -e -9 -s` of the same pair of images (goal: at
#         most 1.25 x), and against `xdelta3 -e -9 -S none` (no second compression, which none
#         of the tool's libraries gives in a form xdelta3 decodes)
#   time  pack --image with --patch against pack --image alone (goal: at most 10 % more),
#         timed with hyperfine, the two taking turns
# for each kind of edit:
#   in place   a few pixels of a TELOPCG caption redrawn in its own colours: its record keeps
#              its sectors
#   relocated  a BGCG picture painted over with noise: BGCG.PAK grows and moves to the end of
#              the track (--relocate)
# Every patch is applied with `xdelta3 -d` and compared with the new image first.
#
# Usage: bench/patch_run.sh [BUILD_DIR [WORK_DIR]]
#   BUILD_DIR  a build of the "bench" or the "default" preset (default build/bench)
#   WORK_DIR   where the disc, its images, the extract and the results go (default: a new
#              temporary directory, removed at the end); needs about 1.5 GB. /dev/shm keeps the
#              disc's write-back out of the figures.
# Environment: RUNS (runs per command, default 10, in ROUNDS turns, default 5).
set -euo pipefail

source "$(dirname "$0")/run_folders.sh"
for program in "$exe" "$build/tools/make_disc/make_disc" "$build/tools/make_image/make_image"; do
  [[ -x "$program" ]] || { echo "missing $program: build the bench preset first" >&2; exit 2; }
done
for tool in xdelta3 xorriso hyperfine; do
  command -v "$tool" >/dev/null || { echo "missing $tool (tools/setup-debian.sh --all)" >&2; exit 2; }
done
rounds="${ROUNDS:-5}"
per_round=$(( (runs + rounds - 1) / rounds ))
(( per_round >= 2 )) || per_round=2
cd "$work"
rm -rf disc pictures edits ./*.iso ./*.bin ./*.cue ./*.xdelta
"$build/tools/make_disc/make_disc" --scale full disc >/dev/null
xorriso -as mkisofs -no-pad -o disc.iso disc >/dev/null 2>&1
"$build/tools/make_image/make_image" --mode 1 --cue mode1.cue disc.iso mode1.bin >/dev/null
"$exe" extract -q --no-gallery -o pictures disc >/dev/null

# The edits, each a folder with the manifest and the edited pictures only.
/usr/bin/python3 - <<'PY'
import os
import shutil
from pathlib import Path
from PIL import Image

def folder(name, stems):
    target = Path("edits") / name
    for stem in stems:
        source = next(Path("pictures").glob(f"*/{stem}.png"))
        (target / source.parent.name).mkdir(parents=True, exist_ok=True)
        shutil.copy(source, target / source.parent.name / source.name)
    shutil.copy("pictures/manifest.json", target / "manifest.json")
    return target

inplace = folder("in-place", ["TELOP000"])
path = next(inplace.glob("*/TELOP000.png"))
image = Image.open(path)
for x in range(min(8, image.width)):
    image.putpixel((x, image.height // 2), image.getpixel((0, 0)))
image.save(path)

relocated = folder("relocated", ["BGCG001"])
path = next(relocated.glob("*/BGCG001.png"))
image = Image.open(path)
noise = Image.frombytes("P", image.size, os.urandom(image.width * image.height))
noise.putpalette(image.getpalette())
noise.save(path)
PY

report() {  # NAME SOURCE_DATA NEW PATCH
  local name=$1 source=$2 new=$3 patch=$4
  xdelta3 -d -f -s "$source" "$patch" rebuilt.bin
  cmp -s rebuilt.bin "$new" || { echo "$name: the patch does not rebuild $new" >&2; exit 1; }
  xdelta3 -e -9 -f -s "$source" "$new" x9.xdelta
  xdelta3 -e -9 -S none -f -s "$source" "$new" x9none.xdelta
  /usr/bin/python3 -c "
import os
ours, x9, none = (os.path.getsize(p) for p in ('$patch', 'x9.xdelta', 'x9none.xdelta'))
print(f'$name: patch {ours:,} bytes; xdelta3 -e -9 {x9:,} ({ours / x9:.2f} x, goal 1.25 x); '
      f'-S none {none:,} ({ours / none:.2f} x)')"
}

for kind in iso raw; do
  if [[ $kind == iso ]]; then source=disc.iso data=disc.iso new=new.iso; else
    source=mode1.cue data=mode1.bin new=new.bin; fi
  for edit in edits/*; do
    name="$kind, $(basename "$edit")"
    "$exe" pack --relocate "$source" "$edit" --image "$new" --patch p.xdelta >/dev/null
    report "$name" "$data" "$new" p.xdelta
    # The two commands take turns, a few runs at a time, so that a drift of the machine's
    # speed weighs on both alike.
    image_cmd="$exe pack --relocate $source $edit --image $new"
    patch_cmd="$image_cmd --patch p.xdelta"
    for round in $(seq 1 "$rounds"); do
      if (( round % 2 )); then order=("$image_cmd" "$patch_cmd"); else order=("$patch_cmd" "$image_cmd"); fi
      hyperfine --style basic --warmup 1 --runs "$per_round" -N "${order[@]}" \
        --export-json "$work/patch_time.$round.json" >/dev/null
    done
    /usr/bin/python3 - "$image_cmd" "$work"/patch_time.*.json <<'PY'
import json, statistics, sys
image_command, files = sys.argv[1], sys.argv[2:]
image, patch = [], []
for f in files:
    for result in json.load(open(f))["results"]:
        (image if result["command"] == image_command else patch).extend(result["times"])
m_image, m_patch = statistics.median(image), statistics.median(patch)
print(f"  time: --image {min(image) * 1000:.1f} ms fastest, {m_image * 1000:.1f} median; "
      f"with --patch {min(patch) * 1000:.1f} / {m_patch * 1000:.1f} ms: "
      f"{min(patch) / min(image) - 1:+.0%} fastest, {m_patch / m_image - 1:+.0%} median "
      f"(goal +10 %)")
PY
    rm -f "$work"/patch_time.*.json
  done
done
