# Sourced by the whole-run benchmarks: from their arguments [BUILD_DIR [WORK_DIR]], sets `root`
# (the source tree), `build` (a build of the "bench" preset, default build/bench), `work` (WORK_DIR,
# or a new temporary folder removed at exit), `runs` (RUNS, default 10) and `exe`.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build/bench}" && pwd)"
if [[ -n "${2:-}" ]]; then
  work="$2"
  mkdir -p "$work"
else
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
work="$(cd "$work" && pwd)"
runs="${RUNS:-10}"
exe="$build/src/pak2bmp"
