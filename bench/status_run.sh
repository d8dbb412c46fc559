#!/usr/bin/env bash
# status benchmark: what changed in a whole extract of the full-size synthetic disc (1,645
# pictures), timed with hyperfine:
#   nothing changed   every file as extract wrote it: one look at each directory entry, no file
#                     read (the goal: at most 0.1 s)
#   one edited        one BGCG picture painted over: that one file is read
#   copied, no times  the extract copied with `cp -r` (new modification times): every file is
#                     read and its CRC-32 taken, the slowest a folder gets
#
# Usage: bench/status_run.sh [BUILD_DIR [WORK_DIR]]
#   BUILD_DIR  a build of the "bench" or the "default" preset (default build/bench)
#   WORK_DIR   where the disc and the extracts go (default: a new temporary directory, removed
#              at the end); needs about 0.1 GB.
# Environment: RUNS (hyperfine runs per command, default 10).
set -euo pipefail

source "$(dirname "$0")/run_folders.sh"
for program in "$exe" "$build/tools/make_disc/make_disc"; do
  [[ -x "$program" ]] || { echo "missing $program: build the bench preset first" >&2; exit 2; }
done
cd "$work"
rm -rf disc whole edited plain
"$build/tools/make_disc/make_disc" --scale full disc >/dev/null
"$exe" extract -q --no-gallery -o whole disc >/dev/null
cp -a whole edited
cp -r whole plain

/usr/bin/python3 - <<'PY'
from PIL import Image
path = "edited/BGCG/BGCG001.png"
image = Image.open(path).convert("RGB")
image.paste((248, 0, 248), (4, 4, 68, 36))
image.save(path)
PY
files=$("$exe" status whole | tail -n 1)
[[ "$("$exe" status edited | head -n 1)" == "edited  BGCG/BGCG001.png" ]]
[[ "$("$exe" status plain | tail -n 1)" == "$files" ]]

hyperfine --style basic --warmup 2 --runs "$runs" -N \
  -n "status, nothing changed" "$exe status whole" \
  -n "status, one edited" "$exe status edited" \
  -n "status, copied, no times" "$exe status plain" \
  --export-json "$work/status_run.json"

/usr/bin/python3 - "$work/status_run.json" "$files" <<'PY'
import json, sys
print(sys.argv[2])
for r in json.load(open(sys.argv[1]))["results"]:
    print(f"{r['command']:28s} fastest {r['min'] * 1000:7.1f} ms  mean {r['mean'] * 1000:7.1f} ms")
PY
