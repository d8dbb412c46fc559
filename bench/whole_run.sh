#!/usr/bin/env bash
# Whole-run benchmark: the tool converting each archive of a synthetic disc, in both modes,
# timed with hyperfine beside two floors measured in the same run:
#   decode-only  every picture of the archive decoded from memory, no file written (and, for
#                the true-colour mode, put through expand_and_halve); sector-table categories
#                only (pak2bmp_decode_only)
#   I/O floor    the archive read whole and the same files of the same sizes written with one
#                write each (pak2bmp_io_floor)
# and the peak memory of each run (/usr/bin/time -v) beside the process's baseline.
#
# Then the classic BGCG run beside its yardsticks: a converter written straight from the format's
# description (bench/straight_converter.cpp, single-threaded, none of the tool's code; its
# bitmaps are compared with the classic run's first) and extract --format bmp with all workers,
# with the ratios and the peak memory beside their goals.
#
# Then `pak2bmp extract` beside the classic run of the same archive (BGCG): BMP with a worker
# per hardware thread and with one, PNG with a worker per hardware thread, the PNG bytes against
# the BMP bytes, the peak memory of extract -j N over the baseline, and a whole-disc extract for
# N = 1, 2, 4, 8 and all.
#
# Usage: bench/whole_run.sh [BUILD_DIR [WORK_DIR]]
#   BUILD_DIR  a build of the "bench" preset (default build/bench)
#   WORK_DIR   where the disc and the bitmaps go (default: a new temporary directory, removed
#              at the end); needs about 0.6 GB
# Environment: RUNS (hyperfine runs per command, default 10), CATEGORIES (default: every
# archive the disc has), DISC (a directory that already holds a disc; default: generate one),
# PARTS (default "classic yardstick extract": which parts to run; "image" adds extract of BGCG
# from a raw disc image beside extract from the folder, which needs xorriso).
# Timings on this kind of shared machine vary by tens of percent from run to run: the figures
# are the fastest of the runs, and a WORK_DIR in /dev/shm keeps the disc's write-back out of
# them.
set -euo pipefail

source "$(dirname "$0")/run_folders.sh"
decode_only="$build/bench/pak2bmp_decode_only"
io_floor="$build/bench/pak2bmp_io_floor"
straight_converter="$build/bench/pak2bmp_straight_converter"
for program in "$exe" "$decode_only" "$io_floor" "$straight_converter" \
  "$build/tools/make_disc/make_disc"; do
  [[ -x "$program" ]] || { echo "missing $program: build the bench preset first" >&2; exit 2; }
done

# The disc: every category at its full count from tools/make_disc, then BGCG and EVENTCG
# replaced by 962 and 348 photograph-like 640 x 240 pictures, the heaviest archives to decode.
disc="${DISC:-$work/disc}"
if [[ -z "${DISC:-}" ]]; then
  mkdir -p "$disc"
  "$build/tools/make_disc/make_disc" --scale full "$disc" >/dev/null
  "$build/bench/pak2bmp_make_disc" "$disc"
fi
categories="${CATEGORIES:-}"
if [[ -z "$categories" ]]; then
  for c in BGCG EVENTCG CHARCG PORT TELOPCG SSCG; do
    [[ -f "$disc/$c.PAK" ]] && categories+="$c "
  done
fi

peak_kb() {  # peak resident set size in kB of the command "$@"
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}

results="$work/results"
mkdir -p "$results"
summary="$results/summary.txt"
printf '%-8s %-10s %6s %9s %9s %9s %9s %7s %8s %8s\n' category mode files run_s \
  decode_s io_s bound_s ratio peak_kB base_kB >"$summary"

parts="${PARTS:-classic yardstick extract}"
[[ " $parts " == *" classic "* ]] || categories=""
for category in $categories; do
  for mode in palette truecolour; do
    mode_arg=()
    halve=()
    [[ "$mode" == truecolour ]] && mode_arg=(x) && halve=(--halve)
    decode_s="-"
    if [[ "$category" == BGCG || "$category" == EVENTCG ]]; then
      decode_s="$("$decode_only" "${halve[@]}" "$disc/1ST.BIN" "$disc/$category.PAK" \
        "$category" "$runs" | awk '{print $6}')"  # the fastest pass
    fi
    out="$work/out-$category-$mode"
    floor="$work/floor-$category-$mode"
    rm -rf "$out" "$floor"
    mkdir -p "$out" "$floor"
    cp "$exe" "$out/pak2bmp"  # the tool writes its bitmaps beside itself

    # One run to check it works and to learn the files it writes.
    (cd "$disc" && "$out/pak2bmp" "$category.PAK" "${mode_arg[@]}" >/dev/null)
    (cd "$out" && find . -maxdepth 1 -name '*.BMP' -printf '%f %s\n' | sort) >"$floor.list"
    files="$(wc -l <"$floor.list")"

    hyperfine --style basic --warmup 1 --runs "$runs" \
      --export-json "$results/$category-$mode.json" \
      -n "run" "cd '$disc' && '$out/pak2bmp' '$category.PAK' ${mode_arg[*]:-} >/dev/null" \
      -n "io_floor" "'$io_floor' '$disc/$category.PAK' '$floor.list' '$floor'" \
      >"$results/$category-$mode.txt"
    # The fastest of the runs: this machine's noise only ever adds time.
    read -r run_s io_s < <(/usr/bin/python3 -c '
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
print(r["run"]["min"], r["io_floor"]["min"])' "$results/$category-$mode.json")

    peak="$(cd "$disc" && peak_kb "$out/pak2bmp" "$category.PAK" "${mode_arg[@]}")"
    # The baseline: a run refused before any buffer (its exit status 1 is expected).
    base="$(cd "$disc" && { peak_kb "$out/pak2bmp" NONE.PAK || true; })"
    if [[ "$decode_s" == "-" ]]; then
      bound="-"
      ratio="-"
    else
      bound="$(awk -v d="$decode_s" -v i="$io_s" 'BEGIN {printf "%.4f", 1.2 * d + i}')"
      ratio="$(awk -v r="$run_s" -v d="$decode_s" -v i="$io_s" 'BEGIN {printf "%.3f", r / (d + i)}')"
    fi
    printf '%-8s %-10s %6d %9.4f %9s %9.4f %9s %7s %8s %8s\n' "$category" "$mode" "$files" \
      "$run_s" "$decode_s" "$io_s" "$bound" "$ratio" "$peak" "$base" >>"$summary"
    rm -rf "$out" "$floor"
  done
done

if [[ -n "$categories" ]]; then
  echo
  echo "fastest of the runs, in seconds; bound = 1.2 x decode + io; ratio = run / (decode + io)"
  cat "$summary"
fi

# --- extract from a disc image beside extract from the folder --------------------------------
if [[ " $parts " == *" image "* ]]; then
  # An ISO of 1ST.BIN and BGCG.PAK in a nested folder, wrapped into raw Mode 1 sectors behind
  # a cue sheet, as a disc is most often kept.
  for program in "$build/tools/make_image/make_image" xorriso; do
    command -v "$program" >/dev/null || { echo "missing $program for the image part" >&2; exit 2; }
  done
  image_dir="$work/image"
  rm -rf "$image_dir"
  mkdir -p "$image_dir/tree/game/data"
  cp "$disc/1ST.BIN" "$disc/BGCG.PAK" "$image_dir/tree/game/data/"
  xorriso -as mkisofs -o "$image_dir/disc.iso" "$image_dir/tree" >/dev/null 2>&1
  "$build/tools/make_image/make_image" --mode 1 --cue "$image_dir/disc.cue" \
    "$image_dir/disc.iso" "$image_dir/disc.bin"
  rm -rf "$image_dir/tree" "$image_dir/disc.iso"
  target="$work/image-out"
  from() {  # from SOURCE: extract of BGCG from SOURCE, quiet, into $target
    echo "rm -rf '$target' && '$exe' extract -q --no-gallery --format bmp --only bgcg" \
      "-o '$target' '$1' >/dev/null"
  }
  hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$results/extract-image.json" \
    -n folder "$(from "$disc")" -n "raw image" "$(from "$image_dir/disc.cue")" \
    >"$results/extract-image.txt"
  echo
  echo "extract of BGCG (BMP), fastest of the runs; ratio = time / from the folder (target: 1.15)"
  /usr/bin/python3 - "$results/extract-image.json" <<'PY'
import json, sys
r = {x["command"]: x["min"] for x in json.load(open(sys.argv[1]))["results"]}
for name, t in r.items():
    print(f"  {name:<10} {t:8.3f} s  {t / r['folder']:6.2f}")
PY
  rm -rf "$target" "$image_dir"
fi
# --- the classic run beside its yardsticks ----------------------------------------------------
# The classic BGCG run beside a converter written straight from the format's description, on one
# thread (pak2bmp_straight_converter, whose bitmaps must be the classic run's, byte for byte), and
# beside extract --format bmp with a worker per hardware thread; and the classic run's peak
# memory over its baseline. Goals: classic <= 0.2 x the converter, <= 1.2 x extract, peak at most
# 16 MB above the baseline.
if [[ " $parts " == *" yardstick "* ]]; then
  all="$(nproc)"
  classic="$work/yardstick-classic"
  straight="$work/yardstick-straight"
  target="$work/yardstick-extract"
  rm -rf "$classic" "$straight" "$target"
  mkdir -p "$classic" "$straight"
  cp "$exe" "$classic/pak2bmp"
  (cd "$disc" && "$classic/pak2bmp" BGCG.PAK >/dev/null)
  "$straight_converter" "$disc/1ST.BIN" "$disc/BGCG.PAK" BGCG "$straight"
  bitmaps=0
  for bitmap in "$classic"/*.BMP; do
    name="$(basename "$bitmap")"
    cmp -s "$bitmap" "$straight/$name" || { echo "$name: the converter's bitmap differs" >&2; exit 1; }
    bitmaps=$((bitmaps + 1))
  done
  [[ "$bitmaps" -eq "$(find "$straight" -name '*.BMP' | wc -l)" ]] ||
    { echo "the converter wrote other bitmaps than the classic run" >&2; exit 1; }
  hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$results/yardstick.json" \
    -n classic "cd '$disc' && '$classic/pak2bmp' BGCG.PAK >/dev/null" \
    -n converter "'$straight_converter' '$disc/1ST.BIN' '$disc/BGCG.PAK' BGCG '$straight'" \
    -n "extract -j $all" "rm -rf '$target' && '$exe' extract -q --no-gallery -j $all --format bmp --only bgcg -o '$target' '$disc' >/dev/null" \
    >"$results/yardstick.txt"
  peak="$(cd "$disc" && peak_kb "$classic/pak2bmp" BGCG.PAK)"
  base="$(cd "$disc" && { peak_kb "$classic/pak2bmp" NONE.PAK || true; })"
  echo
  echo "the classic BGCG run ($bitmaps bitmaps, the same bytes as the converter's), fastest of the runs"
  /usr/bin/python3 - "$results/yardstick.json" "$peak" "$base" <<'PY'
import json, sys
r = {x["command"]: x["min"] for x in json.load(open(sys.argv[1]))["results"]}
extract = [n for n in r if n.startswith("extract")][0]
classic = r["classic"]
def line(what, value, goal, unit=" x"):
    verdict = "met" if value <= goal else "NOT met"
    print(f"  {what:<42} {value:7.2f}{unit}  (goal: at most {goal}{unit}: {verdict})")
for name, t in r.items():
    print(f"  {name:<12} {t:8.3f} s")
line("classic / converter", classic / r["converter"], 0.2)
line(f"classic / {extract}", classic / r[extract], 1.2)
peak, base = int(sys.argv[2]), int(sys.argv[3])
line(f"peak memory over the baseline ({base} kB)", (peak - base) / 1024, 16, " MB")
PY
  rm -rf "$classic" "$straight" "$target"
fi

[[ " $parts " == *" extract "* ]] || exit 0

# --- extract beside the classic run -------------------------------------------------------
all="$(nproc)"
target="$work/extract-out"
classic="$work/classic-bgcg"
rm -rf "$classic"
mkdir -p "$classic"
cp "$exe" "$classic/pak2bmp"
extract_cmd() {  # extract_cmd JOBS FORMAT [ONLY]: the command line, quiet, into $target
  echo "rm -rf '$target' && '$exe' extract -q --no-gallery -j $1 --format $2 ${3:+--only $3} -o '$target' '$disc' >/dev/null"
}
hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$results/extract-bgcg.json" \
  -n classic "cd '$disc' && '$classic/pak2bmp' BGCG.PAK >/dev/null" \
  -n "bmp -j $all" "$(extract_cmd "$all" bmp bgcg)" \
  -n "bmp -j 1" "$(extract_cmd 1 bmp bgcg)" \
  -n "png -j $all" "$(extract_cmd "$all" png bgcg)" \
  >"$results/extract-bgcg.txt"
eval "$(extract_cmd "$all" bmp bgcg)"
bmp_bytes="$(du -sb "$target/BGCG" | cut -f1)"
eval "$(extract_cmd "$all" png bgcg)"
png_bytes="$(du -sb "$target/BGCG" | cut -f1)"

echo
echo "BGCG, fastest of the runs; ratio = time / the classic run's (targets: bmp -j all 0.4,"
echo "bmp -j 1 1.1, png -j all 0.7; PNG bytes at most 0.4 x the BMP bytes)"
/usr/bin/python3 - "$results/extract-bgcg.json" "$bmp_bytes" "$png_bytes" <<'PY'
import json, sys
r = {x["command"]: x["min"] for x in json.load(open(sys.argv[1]))["results"]}
base = r["classic"]
for name, t in r.items():
    print(f"  {name:<12} {t:8.3f} s  {t / base:6.2f}")
bmp, png = int(sys.argv[2]), int(sys.argv[3])
print(f"  BMP {bmp} bytes, PNG {png} bytes: {png / bmp:.2f}")
PY

# Peak memory over the baseline (a run that only prints the version), whole disc.
base_kb="$(peak_kb "$exe" --version)"
echo
echo "peak memory of extract of the whole disc, kB over the baseline ($base_kb kB);"
echo "the target is 8 MB + 3 MB per worker"
for format in bmp png; do
  for n in 1 2 4 8 "$all"; do
    rm -rf "$target"
    kb="$(peak_kb "$exe" extract -q --no-gallery -j "$n" --format "$format" -o "$target" "$disc")"
    printf '  %s -j %-3s %8d kB  (target %d kB)\n' "$format" "$n" "$((kb - base_kb))" \
      "$((8192 + 3072 * n))"
  done
done

# How a whole-disc extract (PNG, the default) grows with the number of workers.
commands=()
for n in 1 2 4 8 "$all"; do
  commands+=(-n "$n" "$(extract_cmd "$n" png)")
done
hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$results/extract-jobs.json" \
  "${commands[@]}" >"$results/extract-jobs.txt"
echo
echo "whole-disc extract (PNG) by workers, fastest of the runs"
/usr/bin/python3 - "$results/extract-jobs.json" <<'PY'
import json, sys
r = [(x["command"], x["min"]) for x in json.load(open(sys.argv[1]))["results"]]
one = r[0][1]
print("  | workers | time | speed-up |")
print("  |---|---|---|")
for name, t in r:
    print(f"  | {name} | {t:.2f} s | {one / t:.1f} x |")
PY
