#!/usr/bin/env bash
# Every fuzz target for a bounded time, all at once, each over its seed corpus, the cases that
# once failed (fuzz/regressions/<target>) and what earlier runs in this build found. Any crash,
# leak, timeout, out-of-memory or sanitizer report fails the stage; the case that caused it is
# left in build/fuzz/findings/<target>/ and belongs in fuzz/regressions/<target>/ and in a
# regression test.
#   PAK2BMP_FUZZ_SECONDS  how long each target runs (default 60)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${PAK2BMP_FUZZ_SECONDS:-60}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${PAK2BMP_JOBS:-$(nproc)}"

build=build/fuzz/fuzz
# Each target's own scratch space (the walker targets write their bitmaps below TMPDIR), in
# memory where the system has /dev/shm.
scratch_base="${TMPDIR:-/dev/shm}"
[[ -d "$scratch_base" && -w "$scratch_base" ]] || scratch_base=/tmp
scratch=$(mktemp -d "${scratch_base}/pak2bmp-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The longest input each target is given: a walker needs room for several sectors. The
# reference decoder paints every chain step in full, so the differential target keeps its
# records short enough for that to stay quick.
max_len() {
  case "$1" in
    decode) echo 131072 ;;
    decode_differential | round_trip) echo 4096 ;;
    pack) echo 64 ;;  # an archive and four edits
    manifest) echo 16384 ;;
    picture) echo 65536 ;;  # up to 64 MB of pixels in zlib: far past any picture's size
    colour_reduction) echo 12288 ;;  # a 48 x 48 original, its palette and an edit of it
    *) echo 262144 ;;
  esac
}

# Options of one target: the picture reader must never allocate much, whatever its input claims
# (its largest picture needs 1.2 MB), so one allocation past 32 MB is a finding.
target_options() {
  case "$1" in
    picture) echo -malloc_limit_mb=32 ;;
  esac
}

targets=()
pids=()
while read -r target; do
  [[ -n "$target" ]] || continue
  corpus="build/fuzz/corpus/${target}"
  findings="build/fuzz/findings/${target}"
  mkdir -p "$corpus" "$findings" "$scratch/$target"
  inputs=("$corpus")
  seeds="${target%_differential}"  # the differential target starts from the decoder's seeds
  for extra in "$build/seeds/${seeds}" "fuzz/regressions/${seeds}"; do
    [[ -d "$extra" ]] && inputs+=("$extra")
  done
  # The words of a text format, where a target reads one.
  dict=()
  [[ -f "fuzz/dicts/${target}.dict" ]] && dict=(-dict="fuzz/dicts/${target}.dict")
  TMPDIR="$scratch/$target" UBSAN_OPTIONS="print_stacktrace=1" \
    "$build/${target}_fuzzer" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 \
    -max_len="$(max_len "$target")" $(target_options "$target") -close_fd_mask=1 -print_final_stats=1 \
    -artifact_prefix="$findings/" "${dict[@]}" "${inputs[@]}" >"$scratch/${target}.log" 2>&1 &
  targets+=("$target")
  pids+=($!)
done <"$build/targets.txt"

failed=0
for i in "${!pids[@]}"; do
  target="${targets[$i]}"
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$scratch/${target}.log" | grep -o '[0-9]*$' || true)
    echo "fuzz ${target}: ${runs:-?} runs, no finding"
  else
    failed=1
    echo "fuzz ${target}: FAILED; the case is in build/fuzz/findings/${target}/"
    tail -n 60 "$scratch/${target}.log"
  fi
done
exit "$failed"
