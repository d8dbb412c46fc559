#!/usr/bin/env bash
# The benchmarks must keep building and running; their figures are read by people
# (bench/whole_run.sh), never judged here. Each case runs once, briefly.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j "${PAK2BMP_JOBS:-$(nproc)}"
build/bench/bench/pak2bmp_bench --benchmark_min_time=0.001 --benchmark_repetitions=1 \
  >build/bench/smoke.txt
echo "benchmarks: $(grep -c -E '^(decode|output)' build/bench/smoke.txt) cases ran"
