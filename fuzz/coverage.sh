#!/usr/bin/env bash
# How much of the code the fuzz corpus reaches: builds the fuzz targets with llvm-cov
# instrumentation (build/fuzz-coverage), runs each over its corpus (what tools/ci/fuzz.sh and
# longer runs kept in build/fuzz/corpus, the seeds and the regressions) and prints the line
# coverage of src/codec, src/walkers, src/output and src/disc.
# Usage: fuzz/coverage.sh [report options for llvm-cov-14, e.g. -show-functions]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/fuzz-coverage
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPAK2BMP_FUZZ=ON -DPAK2BMP_FUZZ_COVERAGE=ON -DPAK2BMP_TESTS=OFF >/dev/null
cmake --build "$build" -j "${PAK2BMP_JOBS:-$(nproc)}" >/dev/null

profiles="$build/profiles"
rm -rf "$profiles"
mkdir -p "$profiles"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pak2bmp-fuzz-coverage.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

objects=()
while read -r target; do
  [[ -n "$target" ]] || continue
  inputs=()
  for dir in "build/fuzz/corpus/${target}" "$build/fuzz/seeds/${target}" "fuzz/regressions/${target}"; do
    [[ -d "$dir" ]] && inputs+=("$dir")
  done
  ((${#inputs[@]})) || continue
  TMPDIR="$scratch" LLVM_PROFILE_FILE="$profiles/${target}.profraw" \
    "$build/fuzz/${target}_fuzzer" -runs=0 -close_fd_mask=1 "${inputs[@]}" >/dev/null 2>&1
  objects+=(-object "$build/fuzz/${target}_fuzzer")
done <"$build/fuzz/targets.txt"

llvm-profdata-14 merge -sparse "$profiles"/*.profraw -o "$profiles/all.profdata"
llvm-cov-14 report "${objects[@]:1}" -instr-profile="$profiles/all.profdata" "$@" \
  src/codec src/walkers src/output src/disc
